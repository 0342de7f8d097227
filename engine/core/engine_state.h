// The roof's part of the engine library's process-wide record. Each subsystem keeps
// its own part in its folder (X_state.h: the fields, a const accessor X::State() and a
// ResetState() for tests; X_state_internal.h: write access for that room alone) and
// changes it only through its own functions; the pack index and its ready flag are the
// packs' (pack_index.h). The smart-search script is the finder's (finder_state.h).
#pragma once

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
};

EngineState& State();
