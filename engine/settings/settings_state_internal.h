// Write access to the settings subsystem's state: for the settings room's own code and tests.
#pragma once

#include "engine/settings/settings_state.h"

namespace settings {
SettingsState& Writable();
}  // namespace settings
