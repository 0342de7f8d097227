// The one engine object of the process, with its own table of ten operations.
#pragma once

#include "engine/base/byte_buffer.h"
#include "engine/ui/lyric_dialog.h"
#include "platform/win/types.h"

struct CLyricEngine;

struct CLyricEngineOps {
    int(VELO_STDCALL* OnSongChanged)(CLyricEngine*, const char* path, const char* title,
                                     const char* artist);
    int(VELO_STDCALL* SaveDownloadedLyric)(CLyricEngine*, ByteBuffer* lyric, const char* sourceName,
                                           const char* artist, const char* title);
    int(VELO_STDCALL* OnAttach)(CLyricEngine*, HMODULE engineModule, HWND hostWindow,
                                BOOL showWindow);
    int(VELO_STDCALL* OnSaveSettings)(CLyricEngine*);
    int(VELO_STDCALL* OnPosition)(CLyricEngine*, int positionMs);
    int(VELO_STDCALL* OnDraw)(CLyricEngine*, int positionMs, HWND window, const RECT* area, HDC dc);
    int(VELO_STDCALL* OnShowWindow)(CLyricEngine*);
    int(VELO_STDCALL* CreateLyricWindow)(CLyricEngine*);
    int(VELO_STDCALL* OnConfigure)(CLyricEngine*);
    int(VELO_STDCALL* StartSearchThread)(CLyricEngine*);
};

struct CLyricEngine {
    const CLyricEngineOps* ops = nullptr;
    // The current song's artist and title are the finder's (finder_state.h).
    HMODULE hostModule = nullptr;
    // Lives as long as the engine; its window is made on first need.
    CLyricDlg lyricWindow;
};

// Creates the engine when none exists; false when it could not be made.
bool CreateEngine();
// Writes the settings and destroys the engine, if one exists; no interface counts then.
void DestroyEngine();
