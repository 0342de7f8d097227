// An in-process server of one class for the tests of object creation and registration.
#include <atomic>
#include <memory>

#include "platform/com/guid.h"
#include "platform/com/server.h"
#include "platform/com/tests/tiny_server.h"
#include "platform/win/module.h"

namespace {

com::ServerCounts counts;

struct TinyCounter {
    ITinyCounter iface;
    std::atomic<ULONG> refs{1};
    LONG total = 0;

    static TinyCounter* Of(ITinyCounter* self) { return reinterpret_cast<TinyCounter*>(self); }

    static HRESULT VELO_STDCALL QueryInterface(ITinyCounter* self, const IID* iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (*iid != IID_IUnknown && *iid != IID_ITinyCounter) return E_NOINTERFACE;
        AddRef(self);
        *object = self;
        return S_OK;
    }
    static ULONG VELO_STDCALL AddRef(ITinyCounter* self) { return ++Of(self)->refs; }
    static ULONG VELO_STDCALL Release(ITinyCounter* self) {
        ULONG left = --Of(self)->refs;
        if (left == 0) {
            std::unique_ptr<TinyCounter> gone(Of(self));
            counts.ObjectGone();
        }
        return left;
    }
    static HRESULT VELO_STDCALL Add(ITinyCounter* self, LONG amount) {
        Of(self)->total += amount;
        return S_OK;
    }
    static HRESULT VELO_STDCALL Total(ITinyCounter* self, LONG* total) {
        if (!total) return E_POINTER;
        *total = Of(self)->total;
        return S_OK;
    }
    static constexpr ITinyCounterVtbl kVtbl = {QueryInterface, AddRef, Release, Add, Total};
};

HRESULT Create(const IID* iid, void** object) {
    auto counter = std::make_unique<TinyCounter>();
    counter->iface.lpVtbl = &TinyCounter::kVtbl;
    counts.ObjectMade();
    ITinyCounter* iface = &counter.release()->iface;
    HRESULT hr = TinyCounter::QueryInterface(iface, iid, object);
    TinyCounter::Release(iface);
    return hr;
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
