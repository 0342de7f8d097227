#include "hosts/wmp/ui_plugin/plugin_engine.h"

namespace {

EngineBinding gBinding;

// Nothing is shown either way: without an engine the plug-in still reads the player.
__attribute__((constructor)) void BindWhenLoaded() {
    gBinding.engine = nullptr;
    if (gBinding.module) return;
    // An address inside this library, so that its own folder is searched first.
    LoadEngineLibrary(gBinding, reinterpret_cast<const void*>(&PluginEngine));
}

__attribute__((destructor)) void UnbindWhenUnloaded() {
    UnbindEngine(gBinding);
}

}  // namespace

EngineBinding& PluginEngine() {
    return gBinding;
}
