// The player's events as a plug-in takes them: every event is answered with S_OK, and
// the two a plug-in may act on reach its owner's OnOpenStateChange and OnKeyPress.
#pragma once

#include "platform/com/object.h"
#include "platform/wmp/wmp.h"

template <typename Owner>
struct EventsSlots {
    using Self = com::Face<IWMPEvents, Owner>;
    using Unknown = com::UnknownSlots<Owner, IWMPEvents>;

    // Deduces its parameters from the slot it fills.
    template <typename... Args>
    static HRESULT VELO_STDCALL Ignore(IWMPEvents*, Args...) {
        return S_OK;
    }
    static HRESULT VELO_STDCALL OpenStateChange(IWMPEvents* self, LONG state) {
        Self::Of(self)->OnOpenStateChange(state);
        return S_OK;
    }
    static HRESULT VELO_STDCALL KeyPress(IWMPEvents* self, SHORT key) {
        Self::Of(self)->OnKeyPress(key);
        return S_OK;
    }

    static constexpr IWMPEventsVtbl kTable = {
        Unknown::QueryInterface, Unknown::AddRef, Unknown::Release, OpenStateChange,
        // PlayStateChange to DoubleClick
        Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore,
        Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore,
        Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore, Ignore,
        Ignore, Ignore, Ignore, Ignore, Ignore,
        Ignore,                           // KeyDown
        KeyPress,                         // KeyPress
        Ignore, Ignore, Ignore, Ignore};  // KeyUp, MouseDown, MouseMove, MouseUp
    static_assert(sizeof(IWMPEventsVtbl) == 48 * sizeof(void*), "one slot per event");
};
