/*
 * Implements the Windows Media Player effect as one COM object with three interfaces: the effect
 * the player draws with, the sink for its events, and automation for the colour property. The
 * player hands over its core and a window; SetCore connects the sink, and the render calls pass
 * core, window and song fields on to the shared render step. The lyric engine is reached through
 * Engine and EngineOnDemand and is not a member of the object, so titles and settings have a
 * fallback for when there is none.
 */
#include "hosts/wmp/effect/effect_object.h"

#include <array>
#include <cstring>
#include <string>

#include "hosts/wmp/common/core_connection.h"
#include "hosts/wmp/common/events_sink.h"
#include "hosts/wmp/effect/engine_load.h"
#include "hosts/wmp/effect/foreground_color.h"
#include "hosts/wmp/effect/mouse_forwarding.h"
#include "hosts/wmp/effect/plugin_strings.h"
#include "hosts/wmp/effect/render_step.h"
#include "hosts/wmp/effect/velo_vis0.h"
#include "platform/com/automation.h"
#include "platform/com/guid.h"
#include "platform/com/object.h"
#include "platform/qt/gdi.h"
#include "platform/win/entry_guard.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

namespace effect {

com::ServerCounts& Counts() {
    // Built on the first call, so it is ready whenever an object is made, whatever the order of
    // static initialisation.
    static com::ServerCounts counts;
    return counts;
}

namespace {

// The engine's GetInfo writes into one zeroed area: name, version, description.
struct EngineInfo {
    std::string name;
    std::string version;
};
// Splits the area into 200 bytes for the name, 100 for the version and 500 for the description.
// The engine is given no sizes and must keep to these itself; strnlen stops the reading at each
// part's end even if no zero byte was written.
EngineInfo InfoOf(ILyricEngine* engine) {
    std::array<char, 800> area{};
    engine->lpVtbl->GetInfo(engine, &area[0], &area[200], &area[300]);
    return {std::string(&area[0], strnlen(&area[0], 200)),
            std::string(&area[200], strnlen(&area[200], 100))};
}

// Hands a new BSTR to the caller, who must free it. Empty text gives E_FAIL and leaves *out as it
// was.
HRESULT GiveText(const std::string& text, BSTR* out) {
    if (text.empty()) return E_FAIL;
    *out = com::BstrFromUtf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

constexpr com::DispatchName kMembers[] = {{"foregroundColor", DISPID_VELOVIS0_FOREGROUNDCOLOR}};

class VeloVis0 final : public com::Object {
  public:
    // Each face pairs this object with a function table; the static slots get a face pointer from
    // the player and use Of to come back to the object.
    VeloVis0()
        : Object(&Counts()),
          effects_(this, &kEffectsTable),
          events_(this, &EventsSlots<VeloVis0>::kTable),
          automation_(this, &kAutomationTable) {}

    // The player's events, through the sink.
    void OnOpenStateChange(LONG state) {
        // Only these two states lead to a song check; the others are ignored. The check shares
        // song_ with Render.
        if (state == wmposMediaOpen || state == wmposBeginIndividualization)
            SongCheck(core_.core(), song_);
    }
    void OnKeyPress(SHORT key) { ApplyOffsetKey(key); }

  private:
    using Effects = com::Face<IWMPEffects2, VeloVis0>;
    using Automation = com::Face<IVeloVis0, VeloVis0>;
    using EffectsUnknown = com::UnknownSlots<VeloVis0, IWMPEffects2>;
    using AutomationUnknown = com::UnknownSlots<VeloVis0, IVeloVis0>;

    // The same pointer has to answer each request for IUnknown, since COM compares it to tell
    // whether two interfaces belong to one object. IDispatch leads to the automation face, whose
    // table starts with the IDispatch slots.
    void* Find(const IID& iid) override {
        if (iid == IID_IUnknown || iid == IID_IWMPEffects || iid == IID_IWMPEffects2)
            return effects_.get();
        if (iid == IID_IWMPEvents) return events_.get();
        if (iid == IID_IVeloVis0 || iid == IID_IDispatch) return automation_.get();
        return nullptr;
    }

    // ---- IWMPEffects ----

    static HRESULT VELO_STDCALL Render(IWMPEffects2* self, TimedLevel*, HDC dc, RECT* area) {
        VeloVis0* o = Effects::Of(self);
        win::GuardEntry([&] { RenderStep(o->core_.core(), o->window_, area, dc, o->song_); });
        // The player gets S_OK whatever the step did, so a frame that could not be drawn is not
        // reported as an error.
        return S_OK;
    }
    static HRESULT VELO_STDCALL MediaInfo(IWMPEffects2*, LONG, LONG, BSTR) { return S_OK; }
    static HRESULT VELO_STDCALL GetCapabilities(IWMPEffects2*, DWORD* capabilities) {
        if (!capabilities) return E_POINTER;
        *capabilities = EFFECT_HASPROPERTYPAGE;
        return S_OK;
    }
    static HRESULT VELO_STDCALL GetTitle(IWMPEffects2* self, BSTR* title) {
        if (!title) return E_POINTER;
        return win::GuardEntry(E_OUTOFMEMORY, [&] {
            ILyricEngine* engine = EngineOnDemand(Effects::Of(self)->window_);
            // An engine that gives an empty name makes this E_FAIL; the plug-in's own string is
            // used only when there is no engine.
            return GiveText(engine ? InfoOf(engine).name : OwnString(kNameString), title);
        });
    }
    static HRESULT VELO_STDCALL GetPresetTitle(IWMPEffects2*, LONG preset, BSTR* title) {
        if (!title) return E_POINTER;
        // There is one preset, number 0, in line with the count of 1 that GetPresetCount gives.
        if (preset != 0) return E_INVALIDARG;
        return win::GuardEntry(E_OUTOFMEMORY, [&] {
            ILyricEngine* engine = Engine();
            if (!engine) return GiveText(OwnString(kPresetTitleString), title);
            const EngineInfo info = InfoOf(engine);
            // An engine named "recording" of version "v0" gives "recording v0".
            return GiveText(info.name + " " + info.version, title);
        });
    }
    static HRESULT VELO_STDCALL GetPresetCount(IWMPEffects2*, LONG* count) {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    static HRESULT VELO_STDCALL SetCurrentPreset(IWMPEffects2* self, LONG preset) {
        if (preset != 0) return E_INVALIDARG;
        Effects::Of(self)->preset_ = preset;
        return S_OK;
    }
    static HRESULT VELO_STDCALL GetCurrentPreset(IWMPEffects2* self, LONG* preset) {
        if (!preset) return E_POINTER;
        *preset = Effects::Of(self)->preset_;
        return S_OK;
    }
    static HRESULT VELO_STDCALL DisplayPropertyPage(IWMPEffects2* self, HWND owner) {
        // Brings up the engine if need be, since the player can ask for the settings before Create
        // has run. Both branches end in S_OK: the user has already been told by the message box.
        if (ILyricEngine* engine = EngineOnDemand(Effects::Of(self)->window_)) {
            engine->lpVtbl->Configure(engine);
        } else {
            win::MessageBox(owner, "无法启动插件 [velo 歌词] !", "信息提示",
                            win::MB_ICONINFORMATION | win::MB_OK);
        }
        return S_OK;
    }
    // Full screen is refused here and in RenderFullScreen, which agrees with GetCapabilities
    // naming the property page alone.
    static HRESULT VELO_STDCALL GoFullscreen(IWMPEffects2*, BOOL) { return E_NOTIMPL; }
    static HRESULT VELO_STDCALL RenderFullScreen(IWMPEffects2*, TimedLevel*) { return E_NOTIMPL; }

    // ---- IWMPEffects2 ----

    static HRESULT VELO_STDCALL SetCore(IWMPEffects2* self, IWMPCore* core) {
        VeloVis0* o = Effects::Of(self);
        // The cast holds because the event table begins with the three IUnknown slots. By COM's
        // rules the connection point keeps a reference to the sink and so to this object; SetCore
        // with null is what ends that hold, as the destructor cannot run before it is gone.
        return o->core_.Connect(core, reinterpret_cast<IUnknown*>(o->events_.get()));
    }
    static HRESULT VELO_STDCALL Create(IWMPEffects2* self, HWND parent) {
        VeloVis0* o = Effects::Of(self);
        o->window_ = parent;
        // The result is not looked at: without an engine the window is still accepted, and the
        // titles fall back to the plug-in's own strings.
        EngineOnDemand(o->window_);
        return S_OK;
    }
    static HRESULT VELO_STDCALL Destroy(IWMPEffects2* self) {
        // Only the window is forgotten; the core connection stays until SetCore or the destructor.
        // RenderWindowed answers E_UNEXPECTED from here until the next Create.
        Effects::Of(self)->window_ = nullptr;
        return S_OK;
    }
    static HRESULT VELO_STDCALL NotifyNewMedia(IWMPEffects2*, IWMPMedia*) { return S_OK; }
    static HRESULT VELO_STDCALL OnWindowMessage(IWMPEffects2* self, UINT message, WPARAM wParam,
                                                LPARAM lParam, LRESULT*) {
        return ForwardMouse(Effects::Of(self)->window_, message, wParam, lParam);
    }
    // Draws through Render with a device context of its own over the whole client area, so both
    // ways of drawing share one path.
    static HRESULT VELO_STDCALL RenderWindowed(IWMPEffects2* self, TimedLevel* levels, BOOL) {
        const HWND window = Effects::Of(self)->window_;
        if (!window) return E_UNEXPECTED;
        const HDC dc = win::GetDC(window);
        if (!dc) return E_FAIL;
        RECT client{};
        win::GetClientRect(window, &client);
        Render(self, levels, dc, &client);
        // Both early returns come before a context is held, so this one release matches the GetDC.
        win::ReleaseDC(window, dc);
        return S_OK;
    }

    // The entries are matched by position and must follow the interface's slot order. The compiler
    // catches a swap only where signatures differ: GetPresetCount and GetCurrentPreset could
    // change places unnoticed.
    static constexpr IWMPEffects2Vtbl kEffectsTable = {EffectsUnknown::QueryInterface,
                                                       EffectsUnknown::AddRef,
                                                       EffectsUnknown::Release,
                                                       Render,
                                                       MediaInfo,
                                                       GetCapabilities,
                                                       GetTitle,
                                                       GetPresetTitle,
                                                       GetPresetCount,
                                                       SetCurrentPreset,
                                                       GetCurrentPreset,
                                                       DisplayPropertyPage,
                                                       GoFullscreen,
                                                       RenderFullScreen,
                                                       SetCore,
                                                       Create,
                                                       Destroy,
                                                       NotifyNewMedia,
                                                       OnWindowMessage,
                                                       RenderWindowed};

    // ---- IVeloVis0 ----

    static HRESULT VELO_STDCALL GetTypeInfoCount(IVeloVis0*, UINT* count) {
        // A count of 0 tells callers that there is no type information, which is why GetTypeInfo
        // only clears its output and refuses.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    static HRESULT VELO_STDCALL GetTypeInfo(IVeloVis0*, UINT, LCID, ITypeInfo** info) {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    static HRESULT VELO_STDCALL GetIDsOfNames(IVeloVis0*, const IID* iid, OLECHAR** names,
                                              UINT count, LCID, DISPID* ids) {
        // COM reserves this parameter and wants IID_NULL in it; a null pointer is let through as
        // well.
        if (iid && !(*iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        return com::DispatchIdsOfNames(kMembers, names, count, ids);
    }
    // Does by hand what a type library would do: checks the member, then the flags, then the
    // arguments, and ends in the same Get and Put functions that direct callers of the interface
    // use.
    static HRESULT VELO_STDCALL Invoke(IVeloVis0* self, DISPID member, const IID* iid, LCID,
                                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                       UINT* argumentError) {
        if (iid && !(*iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        if (member != DISPID_VELOVIS0_FOREGROUNDCOLOR) return DISP_E_MEMBERNOTFOUND;
        if (!params) return E_INVALIDARG;
        // The flags are a bit mask and the read is tested first, so a call that combines method
        // and property get, as script hosts send it, is taken as a read.
        if (flags & DISPATCH_PROPERTYGET) {
            if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            BSTR colour = nullptr;
            const HRESULT hr = GetForegroundColor(self, &colour);
            if (SUCCEEDED(hr) && result) {
                // The result variant must arrive initialised, because clearing it frees what it
                // holds. It then owns the string; a caller that passes no result has the string
                // freed in the other branch.
                com::VariantClear(result);
                result->vt = VT_BSTR;
                result->bstrVal = colour;
            } else {
                com::SysFreeString(colour);
            }
            return hr;
        }
        if (flags & DISPATCH_PROPERTYPUT) {
            if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            // Automation marks the new value of a property put as a named argument with this
            // reserved id; a value passed without the mark is refused.
            if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
                params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_PARAMNOTFOUND;
            if (!params->rgvarg || params->rgvarg[0].vt != VT_BSTR) {
                // Tells the caller which argument had the wrong type, by its index in rgvarg;
                // there is just the one.
                if (argumentError) *argumentError = 0;
                return DISP_E_TYPEMISMATCH;
            }
            return PutForegroundColor(self, params->rgvarg[0].bstrVal);
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    static HRESULT VELO_STDCALL GetForegroundColor(IVeloVis0* self, BSTR* colour) {
        if (!colour) return E_POINTER;
        return win::GuardEntry(E_OUTOFMEMORY, [&] {
            *colour = com::BstrFromUtf8(FormatColour(Automation::Of(self)->colour_));
            return *colour ? S_OK : E_OUTOFMEMORY;
        });
    }
    static HRESULT VELO_STDCALL PutForegroundColor(IVeloVis0* self, BSTR colour) {
        if (!colour) return E_POINTER;
        // The length comes from the BSTR itself and not from a search for a zero character. Text
        // that does not parse leaves the old colour in place.
        const auto parsed = ParseColour(colour, com::SysStringLen(colour));
        if (!parsed) return E_INVALIDARG;
        Automation::Of(self)->colour_ = *parsed;
        return S_OK;
    }

    static constexpr IVeloVis0Vtbl kAutomationTable = {AutomationUnknown::QueryInterface,
                                                       AutomationUnknown::AddRef,
                                                       AutomationUnknown::Release,
                                                       GetTypeInfoCount,
                                                       GetTypeInfo,
                                                       GetIDsOfNames,
                                                       Invoke,
                                                       GetForegroundColor,
                                                       PutForegroundColor};

    Effects effects_;
    com::Face<IWMPEvents, VeloVis0> events_;
    Automation automation_;
    // Stored for the automation interface; the engine draws in its own colours.
    win::COLORREF colour_ = win::RGB(255, 0, 0);
    // Stays 0, as SetCurrentPreset refuses other numbers.
    LONG preset_ = 0;
    // Carried from one render call or open-state event to the next, so both work on the same
    // record of the song.
    SongFields song_;
    // Null before Create and after Destroy; the player owns the window.
    HWND window_ = nullptr;
    // Declared last and so destroyed first: the sink is unadvised while the event face and the
    // song fields still exist.
    CoreConnection core_;
};

}  // namespace

// The class is local to this source, so callers get it only through this function, as the
// interface that iid names.
HRESULT CreateVeloVis0(const IID* iid, void** object) {
    return com::MakeObject<VeloVis0>(iid, object);
}

}  // namespace effect
