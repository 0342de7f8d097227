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
// searched first), looks up the factory and asks it for an interface.
bool BindEngine(EngineBinding& binding, const void* callerAddress);
// Releases the interface and frees the library.
void UnbindEngine(EngineBinding& binding);
