// What the lyric window's room keeps for the process's lifetime: other rooms read it
// here, and only the room's own code changes it.
#pragma once

#include <string>
#include <vector>

struct UiState {
    // The faces the font menu offers, listed on its first opening.
    std::vector<std::string> fontList;
};

namespace ui {

const UiState& State();
// Back to a fresh process's state; tests start from it.
void ResetState();

}  // namespace ui
