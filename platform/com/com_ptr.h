// A counted reference to an interface, released when it goes.
#pragma once

#include <utility>

#include "platform/com/com.h"

namespace com {

template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    // Takes a reference of its own.
    explicit ComPtr(Interface* p) : p_(p) {
        if (p_) p_->lpVtbl->AddRef(p_);
    }
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr& operator=(const ComPtr& other) {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }

    // Adopts a reference the caller already holds, as an out parameter gives one.
    static ComPtr Adopt(Interface* p) {
        ComPtr ptr;
        ptr.p_ = p;
        return ptr;
    }

    Interface* get() const { return p_; }
    Interface* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    void Reset() {
        if (Interface* p = std::exchange(p_, nullptr)) p->lpVtbl->Release(p);
    }
    // For an out parameter: whatever was held is released first.
    Interface** Out() {
        Reset();
        return &p_;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    // Gives the reference away.
    Interface* Detach() { return std::exchange(p_, nullptr); }
    void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

    // Asks for another interface of the same object; empty when it has none.
    template <typename Other>
    ComPtr<Other> As(const IID& iid) const {
        ComPtr<Other> other;
        if (p_) p_->lpVtbl->QueryInterface(p_, &iid, other.OutVoid());
        return other;
    }

  private:
    Interface* p_ = nullptr;
};

}  // namespace com
