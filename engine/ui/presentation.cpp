#include "engine/ui/presentation.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/lyric/lyric_state.h"
#include "engine/ui/terminal_keys.h"
#include "engine/ui/terminal_view.h"
#include "platform/qt/window_backend_qt.h"
#include "platform/win/prompt_input.h"
#include "platform/win/window_backend.h"

namespace {

std::unique_ptr<TerminalView> gTerminal;
std::unique_ptr<TerminalKeys> gKeys;
HWND gDialog = nullptr;
HWND gView = nullptr;
HWND gQtWindow = nullptr;

void OnWindowChange(void*, HWND hwnd, win::WindowChange change) {
    if (!gTerminal || (hwnd != gDialog && hwnd != gView)) return;
    if (change == win::WindowChange::TextChanged || change == win::WindowChange::Shown) {
        gTerminal->Refresh();
    }
}

}  // namespace

void AttachPresentation(HWND dialog, const CLyricView& view) {
    const char* choice = getenv("VELO_VIEW");
    if (choice && strcmp(choice, "none") == 0) return;
    // Where Qt can't start, the terminal view stands in.
    if (choice && strcmp(choice, "qt") == 0 && win::PresentWithQt(dialog)) {
        gQtWindow = dialog;
        return;
    }
    // A call of the observer still running elsewhere may be using the terminal view.
    if (gTerminal) win::SetWindowObserver(nullptr, nullptr);
    gDialog = dialog;
    gView = view.hwnd();
    gTerminal = std::make_unique<TerminalView>(dialog, view, lyric::State().doc, stdout,
                                               isatty(STDOUT_FILENO) != 0);
    win::SetWindowObserver(OnWindowChange, nullptr);
    // The terminal is the lyric's now: no archive question may wait on its keys.
    win::SetStandardInputTaken(true);
    gKeys.reset();  // one reader of the keys at a time
    gKeys = std::make_unique<TerminalKeys>(dialog);
}

void DetachPresentation(HWND dialog) {
    if (dialog == gQtWindow) {
        win::EndQtPresentation(dialog);
        gQtWindow = nullptr;
        return;
    }
    if (dialog != gDialog) return;
    // Returns once no call of the observer runs on another thread, so the view can go.
    win::SetWindowObserver(nullptr, nullptr);
    gKeys.reset();
    gTerminal.reset();
    gDialog = gView = nullptr;
    win::SetStandardInputTaken(false);
}
