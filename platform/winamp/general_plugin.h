// What Winamp and a general-purpose plug-in share: the record the plug-in hands over,
// and the requests a plug-in sends Winamp's main window. Declared here in our own
// words, in the layout and with the numbers the player fixes.
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"

extern "C" {

struct WinampGeneralPlugin {
    int version;              // kWinampGeneralPluginVersion
    const char* description;  // shown in Winamp's plug-in list
    int (*init)();            // after Winamp filled in mainWindow and module
    void (*config)();
    void (*quit)();
    HWND mainWindow;  // filled in by Winamp
    HMODULE module;   // filled in by Winamp: the plug-in's own
};

// The export Winamp looks up in every gen_*.so of its plug-in folder; null means the
// plug-in can't run.
typedef WinampGeneralPlugin* (*WinampGeneralPluginProc)();
}

inline constexpr const char* kWinampGeneralPluginExport = "winampGetGeneralPurposePlugin";
inline constexpr int kWinampGeneralPluginVersion = 0x10;
// The class of Winamp's main window, by which plug-ins and tools find it.
inline constexpr const char* kWinampWindowClass = "Winamp v1.x";

// Requests: SendMessage(mainWindow, WM_USER, argument, request).
enum WinampRequest : int {
    kWinampPlayPosition = 105,  // the current song's position in ms, signed
    kWinampPlaylistIndex = 125,
    kWinampPlaylistFile = 211,  // argument: a playlist index; answers const char* or null
};
// Winamp's own timer on its main window, whose ticks the plug-ins follow.
inline constexpr UINT_PTR kWinampTimerId = 38;
