// A host's one binding of the engine: the library loaded by its bare name, its
// factory, and the one interface object the host uses.
#pragma once

#include "platform/win/types.h"
#include "velo/lyric_engine.h"

struct EngineBinding {
    HMODULE module = nullptr;
    VevErozuProc factory = nullptr;
    ILyricEngine* engine = nullptr;
};

// Loads "velocore0.dll" (callerAddress: an address inside the host, whose folder is
// searched first) and looks up the factory, asking it for nothing yet; the library is
// freed again when it has no factory.
bool LoadEngineLibrary(EngineBinding& binding, const void* callerAddress);
// LoadEngineLibrary, then asks the factory for an interface.
bool BindEngine(EngineBinding& binding, const void* callerAddress);
// Releases the interface and frees the library.
void UnbindEngine(EngineBinding& binding);
