// Write access to the lyric window room's state: for the room's own code and tests.
#pragma once

#include "engine/ui/ui_state.h"

namespace ui {
UiState& Writable();
}  // namespace ui
