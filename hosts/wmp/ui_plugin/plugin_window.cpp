#include "hosts/wmp/ui_plugin/plugin_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "hosts/wmp/ui_plugin/plugin_engine.h"
#include "hosts/wmp/ui_plugin/plugin_object.h"
#include "platform/com/automation.h"
#include "platform/com/com_ptr.h"
#include "platform/win/message_box.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace {

constexpr const char* kClassName = "VeloWmpPluginWindow";
constexpr const char* kCaption = "wmp_velo Plugin";
constexpr UINT_PTR kTimerId = 1111;
constexpr UINT kTickMs = 100;
constexpr int kSizePx = 100;
// Below this position a tick asks whether a new song plays.
constexpr double kSongCheckBelowMs = 500.0;
// Texts from the player are kept to this many bytes, as the original's 256-byte fields.
constexpr size_t kTextBytes = 255;

// Set while a diagnostic box is open: the timer keeps running, and the ticks that
// arrive inside the box's loop must not open a box each.
bool gBoxOpen = false;

void ShowDiagnostic(const char* text) {
    gBoxOpen = true;
    win::MessageBox(nullptr, text, "MSG NULL", win::MB_OK);
    gBoxOpen = false;
}

// A text the player hands out; one it does not give is empty.
template <typename Call>
std::string PlayerText(Call call) {
    com::Bstr text;
    if (FAILED(call(text.Out()))) return {};
    return text.Utf8(kTextBytes);
}

std::string Attribute(IWMPMedia* media, const char* name) {
    const com::Bstr key(name);
    return PlayerText([&](BSTR* out) { return media->lpVtbl->getItemInfo(media, key.get(), out); });
}

// Truncated towards zero; a position beyond the 32-bit range is held at its end.
int32_t EngineMs(double ms) {
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(ms, kLow, kHigh));
}

}  // namespace

PluginWindow::~PluginWindow() {
    if (hwnd_) win::DestroyWindow(hwnd_);
}

bool PluginWindow::Create(HWND parent) {
    static const bool registered = [] {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = &PluginWindow::Proc;
        wc.lpszClassName = kClassName;
        return win::RegisterClass(&wc) != 0;
    }();
    if (!registered) return false;
    win::CreateWindowEx(
        0, kClassName, kCaption,
        win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN, 0, 0,
        kSizePx, kSizePx, parent, nullptr, nullptr, this);
    return hwnd_ != nullptr;
}

LRESULT VELO_STDCALL PluginWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_NCCREATE) {
        auto* self = static_cast<PluginWindow*>(
            reinterpret_cast<const win::CREATESTRUCT*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<PluginWindow*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (!self) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == win::WM_NCDESTROY) {
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return self->Handle(msg, wParam, lParam);
}

LRESULT PluginWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case win::WM_CREATE:
            win::SetTimer(hwnd_, kTimerId, kTickMs, nullptr);
            return 0;
        case win::WM_TIMER:
            Tick();
            return 0;
        case win::WM_DESTROY: {
            win::KillTimer(hwnd_, kTimerId);
            EngineBinding& binding = PluginEngine();
            if (ILyricEngine* engine = binding.engine) {
                engine->lpVtbl->SaveSettings(engine);
                engine->lpVtbl->Release(engine);
                binding.engine = nullptr;
            }
            return 0;
        }
        case win::WM_PAINT:
            // Nothing is drawn; validating keeps the queue from asking again.
            win::ValidateRect(hwnd_, nullptr);
            return 0;
        case win::WM_ERASEBKGND:
            return 1;
        case win::WM_NCPAINT:
        case win::WM_SHOWWINDOW:
            return 0;
    }
    return win::DefWindowProc(hwnd_, msg, wParam, lParam);
}

void PluginWindow::Tick() {
    if (gBoxOpen) return;
    // A position the player does not give counts as -1 s.
    double seconds = -1.0;
    IWMPCore* core = plugin_->core();
    if (!core) {
        ShowDiagnostic(" m_pPlugin->m_spCore == NULL ");
        return;
    }
    com::ComPtr<IWMPControls> controls;
    core->lpVtbl->get_controls(core, controls.Out());
    if (!controls) {
        ShowDiagnostic(" pCtrl == NULL ");
        return;
    }
    double given = 0;
    if (SUCCEEDED(controls->lpVtbl->get_currentPosition(controls.get(), &given)) &&
        std::isfinite(given)) {
        seconds = given;
    }
    position_ = seconds * 1000.0;
    if (position_ < kSongCheckBelowMs && !CheckSong(core)) return;
    if (ILyricEngine* engine = PluginEngine().engine) {
        engine->lpVtbl->SetPosition(engine, EngineMs(position_));
    }
}

bool PluginWindow::CheckSong(IWMPCore* core) {
    com::ComPtr<IWMPMedia> media;
    core->lpVtbl->get_currentMedia(core, media.Out());
    if (!media) {
        // The next item then always counts as new.
        path_.clear();
        return false;
    }
    IWMPMedia* item = media.get();
    std::string url = PlayerText([&](BSTR* out) { return item->lpVtbl->get_sourceURL(item, out); });
    // A path that begins the stored one, an empty one included, counts as the song
    // already reported.
    if (std::string_view(path_).starts_with(url)) return true;
    path_ = std::move(url);
    title_ = PlayerText([&](BSTR* out) { return item->lpVtbl->get_name(item, out); });
    author_ = Attribute(item, "Author");
    // The Title attribute has the last word, even when it is empty.
    title_ = Attribute(item, "Title");
    if (ILyricEngine* engine = PluginEngine().engine) {
        engine->lpVtbl->SongChanged(engine, path_.c_str(), title_.c_str(), author_.c_str());
    }
    return true;
}
