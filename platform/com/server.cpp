#include "platform/com/server.h"

#include <memory>

#include "platform/com/guid.h"

namespace com {

namespace {

struct ClassFactory {
    IClassFactory iface;  // first, so the interface pointer is the object's
    std::atomic<ULONG> refs{1};
    CreateObjectProc create;
    ServerCounts* counts;

    static ClassFactory* Of(IClassFactory* self) { return reinterpret_cast<ClassFactory*>(self); }

    static HRESULT VELO_STDCALL QueryInterface(IClassFactory* self, const IID* iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!iid) return E_INVALIDARG;
        if (*iid != IID_IUnknown && *iid != IID_IClassFactory) return E_NOINTERFACE;
        AddRef(self);
        *object = self;
        return S_OK;
    }
    static ULONG VELO_STDCALL AddRef(IClassFactory* self) { return ++Of(self)->refs; }
    static ULONG VELO_STDCALL Release(IClassFactory* self) {
        ClassFactory* factory = Of(self);
        ULONG left = --factory->refs;
        if (left == 0) {
            factory->counts->ObjectGone();
            std::unique_ptr<ClassFactory> gone(factory);
        }
        return left;
    }
    static HRESULT VELO_STDCALL CreateInstance(IClassFactory* self, IUnknown* outer, const IID* iid,
                                               void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return Of(self)->create(iid, object);
    }
    static HRESULT VELO_STDCALL LockServer(IClassFactory* self, BOOL lock) {
        Of(self)->counts->Lock(lock != FALSE);
        return S_OK;
    }

    static constexpr IClassFactoryVtbl kVtbl = {QueryInterface, AddRef, Release, CreateInstance,
                                                LockServer};
};

}  // namespace

HRESULT GetClassObject(const CLSID& served, CreateObjectProc create, ServerCounts& counts,
                       const CLSID* clsid, const IID* iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!clsid || !iid) return E_INVALIDARG;
    if (*clsid != served) return CLASS_E_CLASSNOTAVAILABLE;
    auto factory = std::make_unique<ClassFactory>();
    factory->iface.lpVtbl = &ClassFactory::kVtbl;
    factory->create = create;
    factory->counts = &counts;
    counts.ObjectMade();
    IClassFactory* iface = &factory.release()->iface;
    HRESULT hr = ClassFactory::QueryInterface(iface, iid, object);
    ClassFactory::Release(iface);
    return hr;
}

std::string ClassKeyPath(const CLSID& clsid) {
    return "CLSID\\" + GuidToString(clsid);
}

void AddClassKey(win::RegistryEdit& edit, const CLSID& clsid, std::string_view description,
                 std::string_view libraryPath, std::string_view threadingModel) {
    std::string key = ClassKeyPath(clsid);
    std::string server = key + "\\InprocServer32";
    edit.DeleteTree(win::HKEY_CLASSES_ROOT, key)
        .SetString(win::HKEY_CLASSES_ROOT, key, "", description)
        .SetString(win::HKEY_CLASSES_ROOT, server, "", libraryPath)
        .SetString(win::HKEY_CLASSES_ROOT, server, "ThreadingModel", threadingModel);
}

void RemoveClassKey(win::RegistryEdit& edit, const CLSID& clsid) {
    edit.DeleteTree(win::HKEY_CLASSES_ROOT, ClassKeyPath(clsid));
}

HRESULT RegistrationResult(LONG status) {
    return status == win::ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

}  // namespace com
