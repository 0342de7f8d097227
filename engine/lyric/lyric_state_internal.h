// Write access to the lyric subsystem's state: for the lyric room's own code and tests.
#pragma once

#include "engine/lyric/lyric_state.h"

namespace lyric {
LyricState& Writable();
}  // namespace lyric
