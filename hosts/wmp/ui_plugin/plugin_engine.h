// The plug-in's one binding of the engine: the library and its factory are bound while
// the plug-in's library is loaded; the interface is asked for when a window is made.
#pragma once

#include "hosts/common/engine_binding.h"

EngineBinding& PluginEngine();
