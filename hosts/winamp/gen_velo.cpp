// gen_velo.so: binds the lyric engine into Winamp as a general-purpose plug-in. It
// owns no window and no timer: it follows the ticks of Winamp's own timer on Winamp's
// main window, in front of whose window procedure it installs its own.
#include <dlfcn.h>

#include <string>

#include "hosts/winamp/song_record.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/message_queue.h"
#include "platform/winamp/general_plugin.h"
#include "velo/lyric_engine.h"

namespace {

constexpr const char* kEngineLibrary = "velocore0.dll";
// Winamp reports where the song is; the lyric is shown this far ahead of it, so the
// line is up as it is sung.
constexpr int kLeadMs = 300;
// Below this position a tick asks whether the song is a new one.
constexpr int kSongCheckBelowMs = 200;
constexpr int kInfoSize = 256;

struct Binding {
    HMODULE module = nullptr;
    VevErozuProc factory = nullptr;
    ILyricEngine* engine = nullptr;
};

Binding gBinding;
char gName[kInfoSize];
char gVersion[kInfoSize];
char gDescription[kInfoSize];
bool gInitialised = false;
win::WNDPROC gOldProc = nullptr;
bool gPinned = false;
SongRecordReader gRecords;

int Init();
void Config();
void Quit();

WinampGeneralPlugin gPlugin = {
    kWinampGeneralPluginVersion, "", Init, Config, Quit, nullptr, nullptr};

LRESULT AskWinamp(int request, WPARAM argument = 0) {
    return win::SendMessage(gPlugin.mainWindow, win::WM_USER, argument, request);
}

void CheckSong() {
    const LRESULT index = AskWinamp(kWinampPlaylistIndex);
    const auto* path =
        reinterpret_cast<const char*>(AskWinamp(kWinampPlaylistFile, static_cast<WPARAM>(index)));
    if (!path) return;
    const SongNamesFromRecord names = gRecords.Read(path);
    if (gBinding.engine) {
        gBinding.engine->lpVtbl->SongChanged(gBinding.engine, path, names.title.c_str(),
                                             names.artist.c_str());
    }
}

void Tick() {
    const auto position = static_cast<int32_t>(AskWinamp(kWinampPlayPosition));
    // Signed 32-bit, as Winamp counts: a position just before the start still reports.
    const int32_t lead =
        static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(kLeadMs));
    if (lead < 0) return;
    if (lead < kSongCheckBelowMs + kLeadMs) CheckSong();
    if (gBinding.engine) gBinding.engine->lpVtbl->SetPosition(gBinding.engine, lead);
}

// Pins this library in the process: once another procedure is installed over ours,
// ours can't be taken out of the chain, so the code must never go away.
void PinLibrary() {
    if (gPinned) return;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PinLibrary), &info) && info.dli_fname) {
        gPinned = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }
}

LRESULT VELO_STDCALL PluginWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!gPinned && win::GetWindowLongPtr(hwnd, win::GWLP_WNDPROC) !=
                        reinterpret_cast<LONG_PTR>(&PluginWindowProc)) {
        PinLibrary();
    }
    if (msg == win::WM_TIMER && wParam == kWinampTimerId) Tick();
    return win::CallWindowProc(gOldProc, hwnd, msg, wParam, lParam);
}

void Attach() {
    gBinding.engine->lpVtbl->Attach(gBinding.engine, gBinding.module, gPlugin.mainWindow, 1);
}

int Init() {
    if (!gBinding.engine || gInitialised) return 0;
    Attach();
    gOldProc = reinterpret_cast<win::WNDPROC>(win::SetWindowLongPtr(
        gPlugin.mainWindow, win::GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PluginWindowProc)));
    gInitialised = true;
    win::PostMessage(gPlugin.mainWindow, win::WM_TIMER, kWinampTimerId, 0);
    return 0;
}

void Config() {
    if (!gBinding.engine) {
        if (gBinding.factory) gBinding.factory(VELO_REQUEST_ENGINE, &gBinding.engine);
        if (!gBinding.engine) return;
        Attach();
    }
    gBinding.engine->lpVtbl->Configure(gBinding.engine);
}

void Quit() {
    if (gBinding.engine) gBinding.engine->lpVtbl->SaveSettings(gBinding.engine);
}

void ForgetEngine() {
    if (gBinding.engine) gBinding.engine->lpVtbl->Release(gBinding.engine);
    gBinding.engine = nullptr;
    gBinding.factory = nullptr;
    if (gBinding.module) win::FreeLibrary(gBinding.module);
    gBinding.module = nullptr;
}

__attribute__((constructor)) void LoadEngine() {
    gBinding.engine = nullptr;
    if (gBinding.module) return;
    gBinding.module = win::LoadLibrary(kEngineLibrary);
    if (gBinding.module) {
        gBinding.factory =
            reinterpret_cast<VevErozuProc>(win::GetProcAddress(gBinding.module, VELO_FACTORY_NAME));
    }
    if (!gBinding.factory) ForgetEngine();
}

__attribute__((destructor)) void UnloadEngine() {
    // Winamp's window must not call into code that is about to go. While ours is the
    // window's procedure the old one goes back. A procedure put over ours pinned the
    // library at the first message it passed on to ours, so it is not unloading now.
    if (gInitialised && win::IsWindow(gPlugin.mainWindow) &&
        win::GetWindowLongPtr(gPlugin.mainWindow, win::GWLP_WNDPROC) ==
            reinterpret_cast<LONG_PTR>(&PluginWindowProc)) {
        win::SetWindowLongPtr(gPlugin.mainWindow, win::GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(gOldProc));
    }
    ForgetEngine();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) WinampGeneralPlugin*
winampGetGeneralPurposePlugin() {
    if (gBinding.factory && !gBinding.engine)
        gBinding.factory(VELO_REQUEST_ENGINE, &gBinding.engine);
    if (!gBinding.engine) {
        win::MessageBox(nullptr, "不能载入动态库文件velo_mp3lrc\n插件将不能使用！！", "错误",
                        win::MB_ICONERROR | win::MB_OK);
        return nullptr;
    }
    gBinding.engine->lpVtbl->GetInfo(gBinding.engine, gName, gVersion, gDescription);
    gPlugin.description = gDescription;
    return &gPlugin;
}
