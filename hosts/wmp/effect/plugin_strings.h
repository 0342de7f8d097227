// The texts the plug-in carries for the player to read by number: its name, the preset
// title shown without an engine, and its description.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace effect {

enum : UINT { kNameString = 101, kPresetTitleString = 102, kDescriptionString = 105 };

// The text numbered id in the plug-in's own table; empty when it has none.
std::string OwnString(UINT id);

}  // namespace effect
