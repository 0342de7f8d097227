/*
 * Serves a playlist, an index into it and a play position to plug-ins through a window. WindowProc
 * finds the object in the window's user data and hands WM_USER to Answer, which takes the request
 * from lParam and its argument from wParam. Create must succeed before hwnd() is of use.
 */
#include "hosts/winamp/player/winamp_window.h"

#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/winamp/general_plugin.h"

WinampWindow::~WinampWindow() {
    if (hwnd_) win::DestroyWindow(hwnd_);
}

bool WinampWindow::Create(std::vector<std::string> playlist) {
    playlist_ = std::move(playlist);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kWinampWindowClass;
    win::RegisterClass(&wc);
    hwnd_ = win::CreateWindowEx(0, kWinampWindowClass, "Winamp", win::WS_OVERLAPPED, 0, 0, 275, 116,
                                nullptr, nullptr, nullptr, nullptr);
    if (!hwnd_) return false;
    // Until this is stored, WindowProc finds no object and leaves messages to DefWindowProc.
    win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void WinampWindow::SetPosition(int ms) {
    running_ = false;
    position_ = ms;
}

void WinampWindow::StartClock() {
    running_ = true;
    startTick_ = win::GetTickCount();
}

int WinampWindow::Position() const {
    // Unsigned subtraction stays right when the tick count wraps past zero.
    return running_ ? static_cast<int>(win::GetTickCount() - startTick_) : position_;
}

bool WinampWindow::Next() {
    // An empty playlist gives 1 >= 0 and so false.
    if (index_ + 1 >= static_cast<int>(playlist_.size())) return false;
    ++index_;
    position_ = 0;
    if (running_) StartClock();
    return true;
}

LRESULT WinampWindow::Answer(WPARAM argument, LPARAM request) const {
    switch (request) {
        case kWinampPlayPosition:
            return Position();
        case kWinampPlaylistIndex:
            return index_;
        case kWinampPlaylistFile:
            if (argument < playlist_.size()) {
                // The pointer is lent from playlist_, so the caller must not free it or use it
                // after this window object is gone.
                return reinterpret_cast<LRESULT>(playlist_[argument].c_str());
            }
            return 0;
        default:
            return 0;
    }
}

LRESULT VELO_STDCALL WinampWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WinampWindow*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (self && msg == win::WM_USER) return self->Answer(wParam, lParam);
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}
