// The plug-in's hold on the lyric engine: the library is bound when the plug-in loads
// and freed when it unloads; the interface is asked for when first needed.
#pragma once

#include "platform/win/types.h"
#include "velo/lyric_engine.h"

namespace effect {

// The interface, null while the plug-in has none.
ILyricEngine* Engine();
// The interface, asked of the factory and attached (with the lyric window hidden, to
// playerWindow) when there is none yet; null when the engine gives none.
ILyricEngine* EngineOnDemand(HWND playerWindow);

}  // namespace effect
