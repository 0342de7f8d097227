/*
 * Answers a library's class object request with a factory made for that request, and fills
 * registry edits that add or remove the class key. The factory keeps the create function and a
 * reference to the library's counts, so those counts must outlive it. The registry functions only
 * add steps to the caller's edit, which the caller then commits.
 */
#include "platform/com/server.h"

#include "platform/com/guid.h"
#include "platform/com/object.h"

namespace com {

namespace {

// Callers hold the address of the interface inside face_; the static table functions use Face::Of
// to get from it back to the factory.
class ClassFactory : public Object {
  public:
    ClassFactory(CreateObjectProc create, ServerCounts& counts)
        : Object(&counts), face_(this, &kTable), create_(create), counts_(counts) {}

  private:
    using Slots = UnknownSlots<ClassFactory, IClassFactory>;
    using Self = Face<IClassFactory, ClassFactory>;

    // Adds no reference itself; Object::QueryInterface does that once a pointer is found.
    void* Find(const IID& iid) override {
        return iid == IID_IUnknown || iid == IID_IClassFactory ? face_.get() : nullptr;
    }

    static HRESULT VELO_STDCALL CreateInstance(IClassFactory* self, IUnknown* outer, const IID* iid,
                                               void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Refused only after *object is cleared, so the caller finds null there.
        if (outer) return CLASS_E_NOAGGREGATION;
        return Self::Of(self)->create_(iid, object);
    }
    static HRESULT VELO_STDCALL LockServer(IClassFactory* self, BOOL lock) {
        // The lock is kept in the library's counts, so it holds after this factory is released.
        Self::Of(self)->counts_.Lock(lock != FALSE);
        return S_OK;
    }

    // Callers reach these by position, so the order must match IClassFactoryVtbl.
    static constexpr IClassFactoryVtbl kTable = {Slots::QueryInterface, Slots::AddRef,
                                                 Slots::Release, CreateInstance, LockServer};
    Self face_;
    CreateObjectProc create_;
    ServerCounts& counts_;
};

}  // namespace

HRESULT GetClassObject(const CLSID& served, CreateObjectProc create, ServerCounts& counts,
                       const CLSID* clsid, const IID* iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!clsid || !iid) return E_INVALIDARG;
    if (*clsid != served) return CLASS_E_CLASSNOTAVAILABLE;
    return MakeObject<ClassFactory>(iid, object, create, counts);
}

std::string ClassKeyPath(const CLSID& clsid) {
    return "CLSID\\" + GuidToString(clsid);
}

void AddClassKey(win::RegistryEdit& edit, const CLSID& clsid, std::string_view description,
                 std::string_view libraryPath, std::string_view threadingModel) {
    std::string key = ClassKeyPath(clsid);
    std::string server = key + "\\InprocServer32";
    // The deletion comes first, so no value of an earlier registration survives beside the new
    // ones.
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
