// Write access to the online room's state: for the online room's own code and tests.
#pragma once

#include "engine/online/online_state.h"

namespace online {
OnlineState& Writable();
}  // namespace online
