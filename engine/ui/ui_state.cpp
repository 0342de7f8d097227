/*
 * One function-local UiState, built on first use, backs both accessors.
 */
#include "engine/ui/ui_state.h"

#include "engine/ui/ui_state_internal.h"

namespace ui {

UiState& Writable() {
    static UiState state;
    return state;
}

const UiState& State() {
    return Writable();
}

void ResetState() {
    // Assigns in place, so references already handed out stay valid.
    Writable() = UiState{};
}

}  // namespace ui
