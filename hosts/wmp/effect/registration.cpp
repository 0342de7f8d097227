// The plug-in's entries in the registry: its class, and its key among the player's
// effects, each replaced whole when written and removed whole.
#include <string>

#include "hosts/wmp/effect/velo_vis0.h"
#include "platform/com/server.h"
#include "platform/win/entry_guard.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "platform/wmp/wmp.h"

namespace {

constexpr const char* kClassId = "{68B541AC-49D4-43ae-A9B4-16FB18681B99}";
constexpr const char* kTypeLibraryId = "{2924A250-8F6B-4fcc-A675-42A6B2CF55AB}";
constexpr const char* kEffectKey = WMP_EFFECTS_KEY "\\VeloVis0";

// A running player reads its plug-in list again.
void TellPlayers() {
    win::PostMessage(win::HWND_BROADCAST, win::RegisterWindowMessage(WMP_PLUGIN_ADD_REMOVE_MESSAGE),
                     0, 0);
}

}  // namespace

extern "C" {

// Registers under this name, not DllRegisterServer: the installer calls it by name.
__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllRegisterServer110() {
    return win::GuardEntry(SELFREG_E_CLASS, [] {
        const std::string library =
            win::ModuleFileNameOf(reinterpret_cast<const void*>(&DllRegisterServer110));
        const std::string properties = std::string(kEffectKey) + "\\Properties";
        win::RegistryEdit edit;
        com::AddClassKey(edit, CLSID_VeloVis0, "VeloVis0 Class", library);
        edit.SetString(win::HKEY_CLASSES_ROOT, com::ClassKeyPath(CLSID_VeloVis0) + "\\TypeLib", "",
                       kTypeLibraryId)
            .DeleteTree(win::HKEY_LOCAL_MACHINE, kEffectKey)
            .SetString(win::HKEY_LOCAL_MACHINE, properties, "classid", kClassId)
            .SetString(win::HKEY_LOCAL_MACHINE, properties, "name",
                       "res://veloVis0.dll/RT_STRING/#101")
            .SetString(win::HKEY_LOCAL_MACHINE, properties, "description",
                       "res://veloVis0.dll/RT_STRING/#105");
        const LONG status = edit.Commit();
        TellPlayers();
        return com::RegistrationResult(status);
    });
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllUnregisterServer() {
    win::GuardEntry([] {
        win::RegistryEdit edit;
        com::RemoveClassKey(edit, CLSID_VeloVis0);
        edit.DeleteTree(win::HKEY_LOCAL_MACHINE, kEffectKey);
        edit.Commit();
        TellPlayers();
    });
    return S_OK;
}
}
