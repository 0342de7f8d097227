/*
 * Turns a class id into a live object by way of a registry path, a loaded module and the module's
 * own exports. CoCreateInstance gets a class factory from CoGetClassObject, which finds or loads
 * the module through one process-wide table. CoFreeUnusedLibraries removes entries from that same
 * table under the same mutex. CallRegistrationEntry stays outside the table and pairs its own load
 * with its own free.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <vector>

#include "platform/com/guid.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

namespace com {

namespace {

struct LoadedLibrary {
    std::string path;
    HMODULE module;
};

// The libraries loaded for classes, each once, as the system's object loader keeps them.
struct LibraryTable {
    std::mutex mutex;
    std::vector<LoadedLibrary> loaded;
};

LibraryTable& Libraries() {
    static LibraryTable table;
    return table;
}

// The lock spans both search and load, so two threads asking for one path get one entry. Paths
// compare as exact text, so another spelling of the same file makes a second entry. A failed load
// is not remembered, and the next request tries again.
HMODULE LoadServer(const std::string& path) {
    LibraryTable& table = Libraries();
    std::lock_guard lock(table.mutex);
    for (const LoadedLibrary& library : table.loaded) {
        if (library.path == path) return library.module;
    }
    HMODULE module = win::LoadLibrary(path.c_str());
    if (module) table.loaded.push_back({path, module});
    return module;
}

}  // namespace

HRESULT CoGetClassObject(const CLSID* clsid, DWORD context, const IID* iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!clsid || !iid) return E_INVALIDARG;
    // Other context bits are ignored as long as the in-process one is among them.
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    std::string key = "CLSID\\" + GuidToString(*clsid) + "\\InprocServer32";
    std::optional<std::string> path = win::RegGetString(win::HKEY_CLASSES_ROOT, key.c_str(), "");
    if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
    HMODULE module = LoadServer(*path);
    if (!module) return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(
        win::GetProcAddress(module, VELO_DLL_GET_CLASS_OBJECT));
    if (!getClassObject) return CO_E_ERRORINDLL;
    return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID* clsid, IUnknown* outer, DWORD context, const IID* iid,
                         void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, &IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    // The factory is needed for this one call only, so its reference is dropped whether or not
    // creation succeeded.
    hr = factory->lpVtbl->CreateInstance(factory, outer, iid, object);
    factory->lpVtbl->Release(factory);
    return hr;
}

void CoFreeUnusedLibraries() {
    LibraryTable& table = Libraries();
    std::lock_guard lock(table.mutex);
    // Holding the lock while the modules answer keeps LoadServer from finding an entry whose
    // module is being freed. A module that lacks the export stays in the table.
    std::erase_if(table.loaded, [](const LoadedLibrary& library) {
        auto canUnload = reinterpret_cast<DllCanUnloadNowProc>(
            win::GetProcAddress(library.module, VELO_DLL_CAN_UNLOAD_NOW));
        if (!canUnload || canUnload() != S_OK) return false;
        win::FreeLibrary(library.module);
        return true;
    });
}

EntryCall CallRegistrationEntry(const std::string& library, const char* entry) {
    // Reading dlerror also clears it, so a message left by an earlier failure is not reported for
    // this load.
    dlerror();
    HMODULE module = win::LoadLibrary(library.c_str());
    if (!module) {
        const char* why = dlerror();
        return {EntryCall::NotLoaded, E_FAIL, why ? why : "not found"};
    }
    auto call =
        reinterpret_cast<DllRegisterServerProc>(win::GetProcAddress(module, entry ? entry : ""));
    EntryCall result{EntryCall::NoEntry, E_FAIL, {}};
    // The entry must run before FreeLibrary, while its code is still mapped.
    if (call) result = {EntryCall::Called, call(), {}};
    win::FreeLibrary(module);
    return result;
}

}  // namespace com
