// What every object behind interface tables repeats: one reference count for all its
// interfaces, QueryInterface over the interfaces it has, the table slots of IUnknown,
// and the count its library keeps for DllCanUnloadNow.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/com.h"
#include "platform/com/server.h"

namespace com {

// Deleted at its last Release. Made with one reference, which its maker hands on or
// releases.
class Object {
  public:
    virtual ~Object() {
        if (counts_) counts_->ObjectGone();
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ULONG AddRef() { return ++refs_; }
    ULONG Release() {
        ULONG left = --refs_;
        if (left == 0) std::unique_ptr<Object> gone(this);
        return left;
    }
    // E_NOINTERFACE, with *object null, for an interface the object does not have.
    HRESULT QueryInterface(const IID* iid, void** object) {
        if (!object) return E_POINTER;
        *object = iid ? Find(*iid) : nullptr;
        if (!*object) return iid ? E_NOINTERFACE : E_INVALIDARG;
        AddRef();
        return S_OK;
    }

  protected:
    // Counted among its library's objects for as long as it lives, when counts is given.
    explicit Object(ServerCounts* counts = nullptr) : counts_(counts) {
        if (counts_) counts_->ObjectMade();
    }
    // The interface pointer answering iid (IUnknown included), or null.
    virtual void* Find(const IID& iid) = 0;

  private:
    std::atomic<ULONG> refs_{1};
    ServerCounts* counts_;
};

// An interface table inside its object, and the way back from the interface pointer:
// callers see only the table pointer, so the owner can follow it.
template <typename Interface, typename Owner>
struct Face {
    using Table = std::remove_const_t<std::remove_pointer_t<decltype(Interface::lpVtbl)>>;

    Face(Owner* owner, const Table* table) : iface{table}, owner(owner) {}
    Interface* get() { return &iface; }
    static Owner* Of(Interface* self) { return reinterpret_cast<Face*>(self)->owner; }

    Interface iface;  // first
    Owner* owner;
};

// The IUnknown slots of Interface on an Owner derived from Object.
template <typename Owner, typename Interface>
struct UnknownSlots {
    static HRESULT VELO_STDCALL QueryInterface(Interface* self, const IID* iid, void** object) {
        return Face<Interface, Owner>::Of(self)->QueryInterface(iid, object);
    }
    static ULONG VELO_STDCALL AddRef(Interface* self) {
        return Face<Interface, Owner>::Of(self)->AddRef();
    }
    static ULONG VELO_STDCALL Release(Interface* self) {
        return Face<Interface, Owner>::Of(self)->Release();
    }
};

// Makes an object and asks it for iid; the maker's reference is given back either way.
template <typename T, typename... Args>
HRESULT MakeObject(const IID* iid, void** object, Args&&... args) {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::unique_ptr<T> made;
    try {
        made = std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = made->QueryInterface(iid, object);
    made.release()->Release();
    return hr;
}

}  // namespace com
