/*
 * Passes the view choice on through environment variables; an unscripted run with no display, or
 * with terminal set, changes none of them.
 */
#include "hosts/common/view_choice.h"

#include <cstdlib>
#include <initializer_list>

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        // A variable that is set but empty counts as no display.
        const char* value = getenv(name);
        if (value && *value) return true;
    }
    return false;
}

void ChooseLyricView(bool scripted, bool snapshots, bool terminal) {
    if (scripted && snapshots) {
        setenv("VELO_VIEW", "qt", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    } else if (scripted) {
        setenv("VELO_VIEW", "none", 0);
    } else if (HasDisplay() && !terminal) {
        setenv("VELO_VIEW", "qt", 0);
    }
}
