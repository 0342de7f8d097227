// The plug-in's own window: a hidden child of the player's window that exists to carry
// a 100 ms timer. Each tick reads the play position, reports a new song near the start
// and passes the position to the engine; the lyric shows in the engine's own window.
#pragma once

#include <string>

#include "platform/win/types.h"
#include "platform/wmp/wmp.h"

class WmpVelo;

class PluginWindow {
  public:
    explicit PluginWindow(WmpVelo* plugin) : plugin_(plugin) {}
    ~PluginWindow();
    PluginWindow(const PluginWindow&) = delete;
    PluginWindow& operator=(const PluginWindow&) = delete;

    // Makes the window as a child of parent, hidden; false when it could not be made.
    bool Create(HWND parent);
    HWND hwnd() const { return hwnd_; }

  private:
    static LRESULT VELO_STDCALL Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void Tick();
    // Below 500 ms: reports the current item when it is a new song. False when the
    // player has no current item, which ends the tick.
    bool CheckSong(IWMPCore* core);

    HWND hwnd_ = nullptr;
    WmpVelo* plugin_;
    double position_ = 0;  // milliseconds once a tick has converted it
    // What was reported last, UTF-8 of at most 255 bytes each.
    std::string title_;
    std::string path_;
    std::string author_;
};
