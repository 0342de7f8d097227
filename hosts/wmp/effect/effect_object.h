// The plug-in's one class: the effect the player renders each frame, a sink for the
// player's events, and the automation interface with the colour property.
#pragma once

#include "platform/com/com.h"
#include "platform/com/server.h"

namespace effect {

// The counts behind DllCanUnloadNow.
com::ServerCounts& Counts();

// Makes a new object and asks it for iid.
HRESULT CreateVeloVis0(const IID* iid, void** object);

}  // namespace effect
