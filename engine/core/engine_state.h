// The roof's part of the engine library's process-wide record. Each subsystem keeps
// its own part in its folder (X_state.h: the fields, a const accessor X::State() and a
// ResetState() for tests; X_state_internal.h: write access for that room alone) and
// changes it only through its own functions; rooms still to come (packs, online) bring
// theirs the same way. The smart-search script is the finder's (finder_state.h).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/win/types.h"

struct CLyricEngine;

struct EngineState {
    // Factory and host interface.
    std::unique_ptr<CLyricEngine> engine;
    int refCount = 0;
    // The lyric window while it is open, as its dialog reports it.
    HWND lyricHwnd = nullptr;
    // Written by the pack-index thread, read by the song-change flow; the roof holds it
    // until the packs arrive.
    std::atomic<int> packIndexReady{0};
};

EngineState& State();
