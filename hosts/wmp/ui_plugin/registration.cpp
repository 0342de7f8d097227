// Registration: the class key, and the key under which the player finds its UI
// plug-ins, both replaced whole; the texts the player shows come from the library's
// string table by number.
#include <string>

#include "hosts/wmp/ui_plugin/plugin_object.h"
#include "platform/com/guid.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/string_resource.h"

namespace {

constexpr const char* kClassDescription = "Wmp_velo Class";
constexpr DWORD kCapabilities =
    PLUGIN_TYPE_SEPARATEWINDOW | PLUGIN_FLAGS_HASPROPERTYPAGE | PLUGIN_FLAGS_INSTALLAUTORUN;

std::string PluginKeyPath() {
    return std::string(WMP_UIPLUGINS_KEY) + "\\" + com::GuidToString(kWmpVeloClass);
}

// A running player reads its plug-in list again.
void TellPlayers() {
    win::PostMessage(win::HWND_BROADCAST, win::RegisterWindowMessage(WMP_PLUGIN_ADD_REMOVE_MESSAGE),
                     0, 0);
}

}  // namespace

extern "C" {

// The friendly name and the description, read by number through res:// references.
extern __attribute__((visibility("default"))) const win::StringResource VeloStringTable[] = {
    {102, "Velo 歌词插件窗口"},
    {103, "Velo 歌词插件窗口\nBrenmoor 制作"},
    {0, nullptr},
};

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllRegisterServer() {
    const std::string key = PluginKeyPath();
    win::RegistryEdit edit;
    com::AddClassKey(edit, kWmpVeloClass, kClassDescription,
                     win::ModuleFileNameOf(reinterpret_cast<const void*>(&DllRegisterServer)));
    // The player reads the texts through these references, so they name the library
    // as the player knows it.
    edit.DeleteTree(win::HKEY_LOCAL_MACHINE, key)
        .SetString(win::HKEY_LOCAL_MACHINE, key, "FriendlyName",
                   "res://wmp_velo.dll/RT_STRING/#102")
        .SetString(win::HKEY_LOCAL_MACHINE, key, "Description", "res://wmp_velo.dll/RT_STRING/#103")
        .SetDword(win::HKEY_LOCAL_MACHINE, key, "Capabilities", kCapabilities);
    const HRESULT result = com::RegistrationResult(edit.Commit());
    TellPlayers();
    return result;
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllUnregisterServer() {
    win::RegistryEdit edit;
    com::RemoveClassKey(edit, kWmpVeloClass);
    edit.DeleteTree(win::HKEY_LOCAL_MACHINE, PluginKeyPath());
    edit.Commit();
    TellPlayers();
    return S_OK;
}
}
