// The engine library's one process-wide record: what its subsystems share.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/lyric/lrc_document.h"
#include "platform/win/types.h"

struct CLyricEngine;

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

    // Settings.
    std::string downloadDir = "./";
};

EngineState& State();
