/*
 * Loads the engine library, finds its factory and asks it for one interface. A step that fails
 * goes through UnbindEngine, so a failed bind leaves all three fields null.
 */
#include "hosts/common/engine_binding.h"

#include "platform/win/module.h"

namespace {
constexpr const char* kEngineLibrary = "velocore0.dll";
}

bool LoadEngineLibrary(EngineBinding& b, const void* callerAddress) {
    b.module = win::LoadLibraryFrom(kEngineLibrary, callerAddress);
    if (b.module) {
        b.factory =
            reinterpret_cast<VevErozuProc>(win::GetProcAddress(b.module, VELO_FACTORY_NAME));
    }
    if (!b.factory) UnbindEngine(b);
    return b.factory != nullptr;
}

bool BindEngine(EngineBinding& b, const void* callerAddress) {
    if (!LoadEngineLibrary(b, callerAddress)) return false;
    if (b.factory(VELO_REQUEST_ENGINE, &b.engine) != 1) {
        UnbindEngine(b);
        return false;
    }
    return true;
}

void UnbindEngine(EngineBinding& b) {
    // Release is called through the interface's own table, so it comes before the library is
    // freed. Nulling each field makes a second call harmless.
    if (b.engine) b.engine->lpVtbl->Release(b.engine);
    b.engine = nullptr;
    b.factory = nullptr;
    if (b.module) win::FreeLibrary(b.module);
    b.module = nullptr;
}
