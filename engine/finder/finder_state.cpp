#include "engine/finder/finder_state.h"

#include <cstring>

#include "engine/finder/finder_state_internal.h"

namespace finder {

FinderState& Writable() {
    static FinderState state;
    return state;
}

const FinderState& State() {
    return Writable();
}

void ResetState() {
    Writable() = FinderState{};
}

void ClearArtistAndTitle() {
    memset(Writable().artist, 0, sizeof Writable().artist);
    memset(Writable().title, 0, sizeof Writable().title);
}

}  // namespace finder
