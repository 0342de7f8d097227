/*
 * Keeps one settings object for the whole process, built on first use, behind read-only and
 * writable access.
 */
#include "engine/settings/settings_state.h"

#include "engine/settings/settings_state_internal.h"

namespace settings {

SettingsState& Writable() {
    static SettingsState state;
    return state;
}

const SettingsState& State() {
    return Writable();
}

void ResetState() {
    Writable() = SettingsState{};
}

}  // namespace settings
