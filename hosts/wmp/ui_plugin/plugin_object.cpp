/*
 * Implements the object behind the player's two interfaces: static functions in a C table turn the
 * interface pointer back into the object and call its members. SetCore stores the core that the
 * window's ticks later read, Create makes the hidden window and attaches the engine, and Destroy
 * drops the window. The engine interface lives in the binding shared through PluginEngine, not in
 * the object: Create asks for it and the window's WM_DESTROY gives it back.
 */
#include "hosts/wmp/ui_plugin/plugin_object.h"

#include <new>

#include "hosts/wmp/ui_plugin/plugin_engine.h"
#include "hosts/wmp/ui_plugin/property_page.h"
#include "platform/com/automation.h"
#include "platform/com/guid.h"
#include "platform/win/ascii_case.h"
#include "platform/win/window.h"

namespace {

// The size the player gives the plug-in's window; it stays hidden all the same.
constexpr LONG kDefaultSize = 100;

// Compares without regard to ASCII case, so "DEFAULTHEIGHT" matches. The name must not be null;
// GetProperty checks that first.
bool IsDefaultSizeName(const WCHAR* name) {
    const std::string text = com::Utf8FromUtf16(name);
    return win::AsciiEqualFolded(text, "DefaultWidth") ||
           win::AsciiEqualFolded(text, "DefaultHeight");
}

}  // namespace

// A local static is built on first use, so the counts exist whichever caller comes first, an
// object's constructor or a server export.
com::ServerCounts& PluginCounts() {
    static com::ServerCounts counts;
    return counts;
}

// Nested in the class so that these free-standing functions may use its private members.
struct WmpVelo::UiSlots {
    using Unknown = com::UnknownSlots<WmpVelo, IWMPPluginUI>;

    static WmpVelo* Of(IWMPPluginUI* self) { return UiFace::Of(self); }

    // The events face is handed over as the sink. A null core ends the connection, and a later
    // core replaces the earlier one.
    static HRESULT VELO_STDCALL SetCore(IWMPPluginUI* self, IWMPCore* core) {
        WmpVelo* plugin = Of(self);
        return plugin->connection_.Connect(core,
                                           reinterpret_cast<IUnknown*>(plugin->events_.get()));
    }
    static HRESULT VELO_STDCALL Create(IWMPPluginUI* self, HWND parent, HWND* window) {
        return Of(self)->Create(parent, window);
    }
    static HRESULT VELO_STDCALL Destroy(IWMPPluginUI* self) { return Of(self)->Destroy(); }
    // The page edits propertyText_ in place, and the answer is S_OK whether the person chose OK or
    // Cancel.
    static HRESULT VELO_STDCALL DisplayPropertyPage(IWMPPluginUI* self, HWND owner) {
        ShowPropertyPage(owner, Of(self)->propertyText_);
        return S_OK;
    }
    static HRESULT VELO_STDCALL GetProperty(IWMPPluginUI*, const WCHAR* name, VARIANT* value) {
        // Checked before the name, so a null value gives E_POINTER whatever was asked for. An
        // unknown name leaves the value untouched.
        if (!value) return E_POINTER;
        if (!name || !IsDefaultSizeName(name)) return E_NOTIMPL;
        com::VariantInit(value);
        value->vt = VT_I4;
        value->lVal = kDefaultSize;
        return S_OK;
    }
    static HRESULT VELO_STDCALL SetProperty(IWMPPluginUI*, const WCHAR*, const VARIANT*) {
        return E_NOTIMPL;
    }
    static HRESULT VELO_STDCALL TranslateAccelerator(IWMPPluginUI* self, MSG* message) {
        if (!Of(self)->window_) return E_UNEXPECTED;
        return message ? S_OK : E_POINTER;
    }

    // The player calls by position, so the order must match IWMPPluginUIVtbl, with the three
    // IUnknown slots first.
    static constexpr IWMPPluginUIVtbl kTable = {Unknown::QueryInterface,
                                                Unknown::AddRef,
                                                Unknown::Release,
                                                SetCore,
                                                Create,
                                                Destroy,
                                                DisplayPropertyPage,
                                                GetProperty,
                                                SetProperty,
                                                TranslateAccelerator};
};

WmpVelo::WmpVelo()
    : Object(&PluginCounts()),
      ui_(this, &UiSlots::kTable),
      events_(this, &EventsSlots<WmpVelo>::kTable) {}

// Members go in reverse order of declaration, so window_ is destroyed while connection_ still
// stands.
WmpVelo::~WmpVelo() = default;

HRESULT WmpVelo::Make(const IID* iid, void** object) {
    return com::MakeObject<WmpVelo>(iid, object);
}

void* WmpVelo::Find(const IID& iid) {
    // Both ids give the same pointer, as COM requires of an object's IUnknown.
    if (iid == IID_IUnknown || iid == IID_IWMPPluginUI) return ui_.get();
    if (iid == IID_IWMPEvents) return events_.get();
    return nullptr;
}

HRESULT WmpVelo::Create(HWND parent, HWND* window) {
    // Tested before the reset below, so a call with a null pointer leaves an existing window
    // alone.
    if (!window) return E_UNEXPECTED;
    // A second Create without Destroy gives up the first window, as Destroy would.
    window_.reset();
    std::unique_ptr<PluginWindow> made;
    try {
        made = std::make_unique<PluginWindow>(this);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    EngineBinding& binding = PluginEngine();
    // The reset above had to come first: the old window's WM_DESTROY releases the shared engine
    // and clears it, and would otherwise drop the one obtained here.
    if (binding.factory && !binding.engine) binding.factory(VELO_REQUEST_ENGINE, &binding.engine);
    // The engine's own module, no host window (ours does not exist yet), and its lyric
    // window shown.
    if (binding.engine) binding.engine->lpVtbl->Attach(binding.engine, binding.module, nullptr, 1);
    if (!made->Create(parent)) return E_FAIL;
    // PluginWindow creates itself with WS_VISIBLE, so it has to be hidden afterwards; its timer
    // runs all the same.
    win::ShowWindow(made->hwnd(), win::SW_HIDE);
    *window = made->hwnd();
    // Stored last, so a failed Create leaves window_ empty. The move keeps the PluginWindow at its
    // address, which the window's user data points to.
    window_ = std::move(made);
    return S_OK;
}

HRESULT WmpVelo::Destroy() {
    if (!window_) return E_UNEXPECTED;
    window_.reset();
    return S_OK;
}
