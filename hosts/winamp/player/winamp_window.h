// The simulated Winamp's main window: a window of the table of Winamp's class that
// answers the plug-ins' requests from a playlist and a play clock.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

class WinampWindow {
  public:
    WinampWindow() = default;
    ~WinampWindow();
    WinampWindow(const WinampWindow&) = delete;
    WinampWindow& operator=(const WinampWindow&) = delete;

    // Makes the window (hidden: Winamp's own face is not simulated). False on failure.
    bool Create(std::vector<std::string> playlist);
    HWND hwnd() const { return hwnd_; }

    // The scripted clock: the position stays where it is set.
    void SetPosition(int ms);
    // The running clock: the position counts from now, from 0.
    void StartClock();
    int Position() const;
    int Index() const { return index_; }
    // Moves to the next entry with the clock at 0; false after the last.
    bool Next();

  private:
    static LRESULT VELO_STDCALL WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Answer(WPARAM argument, LPARAM request) const;

    HWND hwnd_ = nullptr;
    std::vector<std::string> playlist_;
    int index_ = 0;
    int position_ = 0;
    bool running_ = false;
    DWORD startTick_ = 0;
};
