#include "engine/core/lyric_engine.h"

#include <cstring>
#include <new>

#include "engine/core/engine_state.h"
#include "engine/lyric/lyric_files.h"

namespace {

int VELO_STDCALL OnSongChanged(CLyricEngine*, const char*, const char*, const char*) {
    return 1;
}

int VELO_STDCALL SaveDownloadedLyric(CLyricEngine*, ByteBuffer* lyric, const char* sourceName,
                                     const char* artist, const char* title) {
    return lyric ? StoreDownloadedLyric(*lyric, sourceName, artist, title) : 0;
}

int VELO_STDCALL OnAttach(CLyricEngine* self, HMODULE engineModule, HWND, BOOL showWindow) {
    self->hostModule = engineModule;
    self->ops->StartSearchThread(self);
    if (showWindow) self->ops->OnShowWindow(self);
    return 1;
}

int VELO_STDCALL OnSaveSettings(CLyricEngine*) {
    return 0;
}

int VELO_STDCALL OnPosition(CLyricEngine*, int) {
    return 0;
}

int VELO_STDCALL OnDraw(CLyricEngine*, int, HWND, const RECT*, HDC) {
    return 0;
}

int VELO_STDCALL OnShowWindow(CLyricEngine* self) {
    self->ops->CreateLyricWindow(self);
    return 0;
}

int VELO_STDCALL CreateLyricWindow(CLyricEngine* self) {
    State().lyricHwnd = self->lyricWindow;
    return 0;
}

int VELO_STDCALL OnConfigure(CLyricEngine* self) {
    if (!State().lyricHwnd) self->ops->OnShowWindow(self);
    return 0;
}

int VELO_STDCALL StartSearchThread(CLyricEngine*) {
    // No packs are indexed yet: the index is complete and empty.
    State().packIndexReady = 1;
    return 1;
}

constexpr CLyricEngineOps kOps = {
    OnSongChanged, SaveDownloadedLyric, OnAttach,          OnSaveSettings, OnPosition,
    OnDraw,        OnShowWindow,        CreateLyricWindow, OnConfigure,    StartSearchThread,
};

}  // namespace

bool CreateEngine() {
    EngineState& s = State();
    if (s.engine) return true;
    std::unique_ptr<CLyricEngine> e(new (std::nothrow) CLyricEngine{});
    if (!e) return false;
    e->ops = &kOps;
    s.lyricHwnd = nullptr;
    s.packIndexReady = 0;
    s.engine = std::move(e);
    return true;
}

void DestroyEngine() {
    EngineState& s = State();
    if (!s.engine) return;
    s.engine->ops->OnSaveSettings(s.engine.get());
    s.engine.reset();
}
