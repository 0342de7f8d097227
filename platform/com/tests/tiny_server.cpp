// An in-process server of one class for the tests of object creation and registration.
#include "platform/com/guid.h"
#include "platform/com/object.h"
#include "platform/com/server.h"
#include "platform/com/tests/tiny_server.h"
#include "platform/win/module.h"

namespace {

// The objects and the DLL entries share this one instance: TinyCounter hands its address to the
// Object base, and DllGetClassObject and DllCanUnloadNow work on the same counts. A second
// instance would let the unload answer miss live objects.
com::ServerCounts counts;

class TinyCounter : public com::Object {
  public:
    TinyCounter() : Object(&counts), face_(this, &kTable) {}

  private:
    using Slots = com::UnknownSlots<TinyCounter, ITinyCounter>;
    using Self = com::Face<ITinyCounter, TinyCounter>;

    void* Find(const IID& iid) override {
        // One face answers both IIDs, so a caller that asks for IUnknown and one that asks for
        // ITinyCounter hold the same pointer, which COM's identity rule needs. An IID outside
        // these two gives nullptr.
        return iid == IID_IUnknown || iid == IID_ITinyCounter ? face_.get() : nullptr;
    }
    static HRESULT VELO_STDCALL Add(ITinyCounter* self, LONG amount) {
        // Of leads from the interface pointer the caller holds back to the TinyCounter that
        // contains the face.
        Self::Of(self)->total_ += amount;
        return S_OK;
    }
    static HRESULT VELO_STDCALL Total(ITinyCounter* self, LONG* total) {
        if (!total) return E_POINTER;
        *total = Self::Of(self)->total_;
        return S_OK;
    }

    // Filled by position, so the order must stay that of ITinyCounterVtbl: the three IUnknown
    // slots, then Add, then Total.
    static constexpr ITinyCounterVtbl kTable = {Slots::QueryInterface, Slots::AddRef,
                                                Slots::Release, Add, Total};
    Self face_;
    LONG total_ = 0;
};

HRESULT Create(const IID* iid, void** object) {
    return com::MakeObject<TinyCounter>(iid, object);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllGetClassObject(const CLSID* clsid,
                                                                              const IID* iid,
                                                                              void** object) {
    return com::GetClassObject(CLSID_TinyCounter, Create, counts, clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllCanUnloadNow() {
    return counts.CanUnloadNow();
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllRegisterServer() {
    win::RegistryEdit edit;
    // The function's own address picks the module, so the path registered is that of the library
    // holding this code, not of the program that loaded it.
    com::AddClassKey(edit, CLSID_TinyCounter, "Tiny Counter",
                     win::ModuleFileNameOf(reinterpret_cast<const void*>(&DllRegisterServer)));
    return com::RegistrationResult(edit.Commit());
}

__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllUnregisterServer() {
    win::RegistryEdit edit;
    com::RemoveClassKey(edit, CLSID_TinyCounter);
    edit.Commit();
    return S_OK;
}

// A registration entry under another name, which fails as a server that can't write would.
__attribute__((visibility("default"))) HRESULT VELO_STDCALL DllRegisterServerRefused() {
    return SELFREG_E_CLASS;
}
}
