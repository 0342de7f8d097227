#include "engine/ui/lyric_view.h"

#include "engine/ui/lyric_window_ids.h"
#include "platform/win/window.h"

void CLyricView::RegisterWindowClass() {
    static bool registered = false;
    if (registered) return;
    win::WNDCLASS wc{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = kLyricViewClass;
    registered = win::RegisterClass(&wc) != 0;
}

HWND CLyricView::Create(HWND parent, int x, int y, int width, int height) {
    RegisterWindowClass();
    hwnd_ = win::CreateWindowEx(
        0, kLyricViewClass, "", win::WS_CHILD | win::WS_VISIBLE, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(kIdLyricView)), nullptr, nullptr);
    return hwnd_;
}

void CLyricView::SetLyric(const std::string& text, int line) {
    text_ = text;
    line_ = line;
    if (!hwnd_) return;
    win::SetWindowText(hwnd_, text_.c_str());
    win::InvalidateRect(hwnd_, nullptr, FALSE);
    win::UpdateWindow(hwnd_);
}
