// Write access to the finder's state: for the finder room's own code and tests.
#pragma once

#include "engine/finder/finder_state.h"

namespace finder {
FinderState& Writable();
ScriptBinding& WritableScript();
}  // namespace finder
