/*
 * Makes the registered plug-ins, connects them to the simulated core and passes them windows,
 * timer ticks, mouse messages and a picture to draw in. MakeWindows has to come before loading,
 * since plug-ins receive its window handles in Create. Both kinds are brought up by SetCore and
 * then Create, and Unload undoes this with Destroy, then SetCore(nullptr), then the release. A
 * plug-in that fails on the way is dropped and not kept, so the later calls only meet plug-ins
 * that were created.
 */
#include "hosts/wmp/player/plugin_host.h"

#include <QImage>
#include <cstdio>
#include <memory>

#include "hosts/wmp/player/plugin_registry.h"
#include "platform/com/activation.h"
#include "platform/com/guid.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

constexpr const char* kHostClass = "VeloWmpHost";
constexpr const char* kVisualizationClass = "VeloWmpVisualization";
constexpr WPARAM kMkLButton = 0x0001;
constexpr WPARAM kMkRButton = 0x0002;
// Indexed [right][down], so the release comes first in each row: [1][0] is WM_RBUTTONUP.
constexpr UINT kButtonMessages[2][2] = {{win::WM_LBUTTONUP, win::WM_LBUTTONDOWN},
                                        {win::WM_RBUTTONUP, win::WM_RBUTTONDOWN}};

void RegisterWindowClass(const char* name) {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = name;
    win::RegisterClass(&wc);
}

// A class id that does not parse gets the error of an unregistered class, so callers handle one
// kind of failure. On success out owns the new object's reference.
template <typename Interface>
HRESULT Make(const std::string& classId, const IID& iid, com::ComPtr<Interface>& out) {
    const std::optional<CLSID> clsid = com::ParseGuid(classId);
    if (!clsid) return REGDB_E_CLASSNOTREG;
    return com::CoCreateInstance(&*clsid, nullptr, CLSCTX_INPROC_SERVER, &iid, out.OutVoid());
}

}  // namespace

// The low word of lParam is x and the high word y: (10, 20) packs to 20 * 65536 + 10 = 1310730. A
// right press carries 2 in wParam, a release 0.
MouseMessage ButtonMessage(bool right, bool down, int x, int y) {
    const WPARAM held = down ? (right ? kMkRButton : kMkLButton) : 0;
    return {kButtonMessages[right][down], held,
            win::MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))};
}

// Held buttons are combined as bits: both held give 1 | 2 = 3.
MouseMessage MoveMessage(bool left, bool right, int x, int y) {
    const WPARAM held = (left ? kMkLButton : 0) | (right ? kMkRButton : 0);
    return {win::WM_MOUSEMOVE, held, win::MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))};
}

std::string StatusText(HRESULT hr) {
    if (hr == S_OK) return "S_OK";
    if (hr == S_FALSE) return "S_FALSE";
    // The longest text is "0x" and eight digits, 11 bytes with the terminator.
    char text[16];
    snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Plug-ins go first because their windows were created under host_, which must still exist when
// they destroy them.
PluginHost::~PluginHost() {
    Unload();
    if (host_) win::DestroyWindow(host_);
}

bool PluginHost::MakeWindows(int width, int height) {
    RegisterWindowClass(kHostClass);
    RegisterWindowClass(kVisualizationClass);
    host_ = win::CreateWindowEx(0, kHostClass, "velo-wmp", win::WS_OVERLAPPED, 0, 0, width, height,
                                nullptr, nullptr, nullptr, nullptr);
    if (!host_) return false;
    visualization_ =
        win::CreateWindowEx(0, kVisualizationClass, "", win::WS_CHILD | win::WS_VISIBLE, 0, 0,
                            width, height, host_, nullptr, nullptr, nullptr);
    return visualization_ != nullptr;
}

// Both windows keep the same size at (0, 0), so the visualization fills its host.
void PluginHost::ResizeVisualization(int width, int height) {
    if (host_) win::MoveWindow(host_, 0, 0, width, height, FALSE);
    if (visualization_) win::MoveWindow(visualization_, 0, 0, width, height, FALSE);
}

int PluginHost::LoadUiPlugins() {
    for (const RegisteredPlugin& registered : RegisteredUiPlugins()) {
        UiPlugin plugin{registered.classId, {}, nullptr};
        HRESULT hr = Make(registered.classId, IID_IWMPPluginUI, plugin.object);
        if (SUCCEEDED(hr) && plugin.object) {
            IWMPPluginUI* ui = plugin.object.get();
            hr = ui->lpVtbl->SetCore(ui, player_.core());
            if (SUCCEEDED(hr)) hr = ui->lpVtbl->Create(ui, host_, &plugin.window);
            // A plug-in that failed after receiving the core must let go of it before its own
            // release. Destroy is not called, as Create did not succeed.
            if (FAILED(hr)) ui->lpVtbl->SetCore(ui, nullptr);
        }
        if (FAILED(hr) || !plugin.object) {
            fprintf(stderr, "velo-wmp: the UI plug-in %s (%s) does not run: %s\n",
                    registered.name.c_str(), registered.classId.c_str(), StatusText(hr).c_str());
            continue;
        }
        uiPlugins_.push_back(std::move(plugin));
    }
    return static_cast<int>(uiPlugins_.size());
}

bool PluginHost::LoadEffect(const std::string& name, std::string& error) {
    const std::optional<RegisteredPlugin> registered = FindEffect(name);
    if (!registered) {
        error =
            "no effect is registered as \"" + name + "\" (velo-wmp --list shows those that are)";
        return false;
    }
    com::ComPtr<IWMPEffects2> effect;
    HRESULT hr = Make(registered->classId, IID_IWMPEffects2, effect);
    if (SUCCEEDED(hr) && effect) {
        hr = effect->lpVtbl->SetCore(effect.get(), player_.core());
        if (SUCCEEDED(hr)) hr = effect->lpVtbl->Create(effect.get(), visualization_);
        if (FAILED(hr)) effect->lpVtbl->SetCore(effect.get(), nullptr);
    }
    if (FAILED(hr) || !effect) {
        // Creation can succeed and still give no object; E_NOINTERFACE is reported then, so that
        // the message does not show a success code.
        error = "the effect \"" + name + "\" (" + registered->classId +
                ") could not be made: " + StatusText(FAILED(hr) ? hr : E_NOINTERFACE);
        return false;
    }
    effect_ = std::move(effect);
    return true;
}

void PluginHost::Tick() {
    for (const UiPlugin& plugin : uiPlugins_) {
        // SendMessage returns after the window has handled the tick. A plug-in that gave no window
        // is passed over.
        if (plugin.window) win::SendMessage(plugin.window, win::WM_TIMER, 0, 0);
    }
}

bool PluginHost::IsPluginWindow(HWND hwnd) const {
    for (const UiPlugin& plugin : uiPlugins_) {
        // A null hwnd must not match a plug-in whose window is null.
        if (hwnd && hwnd == plugin.window) return true;
    }
    return false;
}

// Without an effect the black image is the whole frame, hence S_OK.
HRESULT PluginHost::Render(QImage& image) {
    image.fill(Qt::black);
    if (!effect_) return S_OK;
    win::UniqueDC dc(win::CreateDCForImage(&image));
    if (!dc) return E_FAIL;
    RECT area{0, 0, image.width(), image.height()};
    // The audio levels of silence: no sound is played.
    auto levels = std::make_unique<TimedLevel>();
    // make_unique zeroes the structure, so the state is the only thing to set.
    levels->state = play_state;
    return effect_->lpVtbl->Render(effect_.get(), levels.get(), dc.get(), &area);
}

HRESULT PluginHost::WindowMessage(const MouseMessage& mouse) {
    if (!effect_) return S_FALSE;
    LRESULT result = 0;
    // The caller gets the HRESULT; the LRESULT the effect writes is dropped.
    return effect_->lpVtbl->OnWindowMessage(effect_.get(), mouse.message, mouse.wParam,
                                            mouse.lParam, &result);
}

// A second call finds nothing to destroy, so the destructor may follow an explicit Unload.
void PluginHost::Unload() {
    for (UiPlugin& plugin : uiPlugins_) {
        IWMPPluginUI* ui = plugin.object.get();
        ui->lpVtbl->Destroy(ui);
        ui->lpVtbl->SetCore(ui, nullptr);
        plugin.object.Reset();
    }
    uiPlugins_.clear();
    if (effect_) {
        effect_->lpVtbl->Destroy(effect_.get());
        effect_->lpVtbl->SetCore(effect_.get(), nullptr);
        effect_.Reset();
    }
    // This comes last because a library can be freed only once its objects are gone.
    com::CoFreeUnusedLibraries();
}
