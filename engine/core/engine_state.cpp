/*
 * Holds the process-wide record in a local static, built on first use.
 */
#include "engine/core/engine_state.h"

#include "engine/core/lyric_engine.h"

EngineState& State() {
    static EngineState state;
    return state;
}
