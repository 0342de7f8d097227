/*
 * Holds the online room's single state object, built on first use, behind a read-only and a
 * writable accessor.
 */
#include "engine/online/online_state.h"

#include "engine/online/online_state_internal.h"

namespace online {

OnlineState& Writable() {
    static OnlineState state;
    return state;
}

const OnlineState& State() {
    return Writable();
}

void ResetState() {
    Writable() = OnlineState{};
}

}  // namespace online
