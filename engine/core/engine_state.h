// The engine library's one process-wide record: what its subsystems share.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/lyric/lrc_document.h"
#include "platform/win/types.h"

struct CLyricEngine;
struct IScriptEngine;

struct EngineState {
    // Factory and host interface.
    std::unique_ptr<CLyricEngine> engine;
    int refCount = 0;
    HWND lyricHwnd = nullptr;
    // Written by the pack-index thread, read by the song-change flow.
    std::atomic<int> packIndexReady{0};
    std::string scriptPath;

    // The current lyric: the document, and the file's own bytes and path for
    // writing the offset back in the file's encoding.
    LrcDocument doc;
    std::string lyricText;
    std::string lyricPath;

    // Settings (the settings file's keys are listed in engine/settings).
    int enabled = 1;
    int autoDownload = 0;
    std::string fontFace = "华文中宋";
    std::string downloadDir = "./";
    // Entries "000"/"1.." + folder, "z00" + ZIP pack, "r00" + RAR pack; the first is
    // always "000" + downloadDir.
    std::vector<std::string> searchList;
    std::string lastBrowseDir;
    std::string helpUrl = "https://velo-lyrics.example/help";

    // The smart-search script's interpreter, asked for once when the library loads.
    IScriptEngine* script = nullptr;
    int scriptLoaded = 0;

    // The last song report exactly as the host gave it.
    std::string songPath;
    std::string songTitle;
    std::string songArtist;
    std::string taggedPath;
    // What the lyric view shows while no lyric is loaded.
    std::string statusText;
};

EngineState& State();
