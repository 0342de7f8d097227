// What the player's object creation asks of the library: the class factory of the one
// class it serves, and whether it may be unloaded.
#include "hosts/wmp/ui_plugin/plugin_object.h"

extern "C" {

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllGetClassObject(const CLSID* clsid,
                                                                              const IID* iid,
                                                                              void** object) {
    return com::GetClassObject(kWmpVeloClass, WmpVelo::Make, PluginCounts(), clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllCanUnloadNow() {
    return PluginCounts().CanUnloadNow();
}
}
