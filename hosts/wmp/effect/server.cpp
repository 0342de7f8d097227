// What the player finds in the library by name: the class factory and whether the
// library may go.
#include "hosts/wmp/effect/effect_object.h"
#include "hosts/wmp/effect/velo_vis0.h"

extern "C" {

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllGetClassObject(const CLSID* clsid,
                                                                              const IID* iid,
                                                                              void** object) {
    return com::GetClassObject(CLSID_VeloVis0, effect::CreateVeloVis0, effect::Counts(), clsid, iid,
                               object);
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllCanUnloadNow() {
    return effect::Counts().CanUnloadNow();
}
}
