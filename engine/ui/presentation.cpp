#include "engine/ui/presentation.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/ui/terminal_view.h"
#include "platform/win/window_backend.h"

namespace {

std::unique_ptr<TerminalView> gTerminal;
HWND gDialog = nullptr;
HWND gView = nullptr;

void OnWindowChange(void*, HWND hwnd, win::WindowChange change) {
    if (!gTerminal || (hwnd != gDialog && hwnd != gView)) return;
    if (change == win::WindowChange::TextChanged || change == win::WindowChange::Shown) {
        gTerminal->Refresh();
    }
}

}  // namespace

void AttachPresentation(HWND dialog, HWND view) {
    const char* choice = getenv("VELO_VIEW");
    if (choice && strcmp(choice, "none") == 0) return;
    gDialog = dialog;
    gView = view;
    gTerminal = std::make_unique<TerminalView>(dialog, view, stdout, isatty(STDOUT_FILENO) != 0);
    win::SetWindowObserver(OnWindowChange, nullptr);
}

void DetachPresentation(HWND dialog) {
    if (dialog != gDialog) return;
    win::SetWindowObserver(nullptr, nullptr);
    gTerminal.reset();
    gDialog = gView = nullptr;
}
