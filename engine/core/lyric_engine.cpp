/*
 * Builds and tears down the one engine and implements its ops table, which the host-facing
 * functions call. The ops forward song changes, settings and pack indexing to their own modules,
 * and drive the lyric window, the overlay and host drawing from the playback position. The engine
 * lives in State(), where the hooks given to other modules look it up because they get no engine
 * argument. CreateEngine must come before any op, and DestroyEngine saves the settings before the
 * engine goes.
 */
#include "engine/core/lyric_engine.h"

#include <map>
#include <mutex>
#include <new>

#include "engine/core/engine_state.h"
#include "engine/finder/finder_state.h"
#include "engine/finder/script_hooks.h"
#include "engine/finder/song_change.h"
#include "engine/lyric/lyric_files.h"
#include "engine/lyric/lyric_state.h"
#include "engine/lyric/sync.h"
#include "engine/online/list_index.h"
#include "engine/packs/pack_index.h"
#include "engine/packs/rar_pack.h"
#include "engine/packs/zip_pack.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/overlay.h"
#include "engine/ui/lyric_window_ids.h"
#include "engine/ui/render.h"
#include "engine/ui/online_dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace {

void ClearLyricView() {
    if (CLyricEngine* e = State().engine.get()) e->lyricWindow.view().SetLyric("", -1);
}

void SetLyricCaption(const char* text) {
    if (HWND w = State().lyricHwnd) win::SetWindowText(w, text);
}

void OnLyricWindowOpen(HWND window, bool open) {
    EngineState& s = State();
    if (open) {
        s.lyricHwnd = window;
    } else if (s.lyricHwnd == window) {
        // A closing window clears the handle only if it is the recorded one, so an older window
        // cannot drop a newer one's handle.
        s.lyricHwnd = nullptr;
    }
}

void RestartPackIndex() {
    if (CLyricEngine* e = State().engine.get()) e->ops->StartSearchThread(e);
}

int VELO_STDCALL OnSongChanged(CLyricEngine*, const char* path, const char* title,
                               const char* artist) {
    return SongChangedFlow(path, title, artist,
                           {ClearLyricView, SetLyricCaption, RefreshOnlineDialog});
}

int VELO_STDCALL SaveDownloadedLyric(CLyricEngine*, ByteBuffer* lyric, const char* sourceName,
                                     const char* artist, const char* title) {
    return lyric ? StoreDownloadedLyric(*lyric, settings::State().downloadDir, sourceName, artist,
                                        title)
                 : 0;
}

int VELO_STDCALL OnAttach(CLyricEngine* self, HMODULE engineModule, HWND, BOOL showWindow) {
    self->hostModule = engineModule;
    ReloadLyricListIndex();
    // Settings are read before the enabled test. When disabled, attaching ends with 0: no index
    // build starts and no window opens here.
    LoadSettings();
    if (!settings::State().enabled) return 0;
    self->ops->StartSearchThread(self);
    if (showWindow) self->ops->OnShowWindow(self);
    return 1;
}

int VELO_STDCALL OnSaveSettings(CLyricEngine*) {
    SaveSettings();
    return 0;
}

int VELO_STDCALL OnPosition(CLyricEngine* self, int positionMs) {
    const LrcDocument& doc = lyric::State().doc;
    if (!doc.loaded) {
        // Without a window the caption goes nowhere.
        SetLyricCaption(StatusCaption(doc));
        UpdateOverlay(-1, positionMs);  // the last song's line goes
        return 0;
    }
    int line = LineAt(doc, positionMs);
    // The view is fed only while a window exists; the overlay is updated either way.
    if (self->lyricWindow.hwnd())
        self->lyricWindow.view().SetLyric(BuildViewText(doc, line), line, positionMs);
    UpdateOverlay(line, positionMs);
    return 0;
}

// Hosts draw into a window or two; a handle seen once is forgotten after this many.
constexpr size_t kMaxGlidingWindows = 16;

int VELO_STDCALL OnDraw(CLyricEngine*, int positionMs, HWND window, const RECT* area, HDC dc) {
    const LrcDocument& doc = lyric::State().doc;
    // Without a loaded lyric the line is -1, and RenderLyric still runs if there is an area and a
    // dc.
    const int line = doc.loaded ? LineAt(doc, positionMs) : -1;
    // A host draws at its own frame rate, perhaps on a thread of its own: each window's
    // glide is timed from the frame that first showed the new entry. Not thread_local:
    // LeakSanitizer's exit scan trips over such a block once this library is unloaded.
    static std::mutex glidesMutex;
    static std::map<HWND, GlideClock> glides;
    const DWORD now = win::GetTickCount();
    ColumnGlide glide;
    {
        std::lock_guard lock(glidesMutex);
        // A 17th handle still fits; the next new one finds 17 entries, clears them all and starts
        // alone, so the other windows' clocks begin afresh.
        if (glides.size() > kMaxGlidingWindows && !glides.contains(window)) glides.clear();
        GlideClock& clock = glides[window];
        // Follow comes before At, so that the glide belongs to this frame's line.
        clock.Follow(doc, lyric::State().version, line, now);
        glide = clock.At(now);
    }
    // glide is a copy, so drawing runs outside the lock and windows on other threads need not wait
    // for it.
    if (area && dc) RenderLyric(line, positionMs, window, *area, dc, doc, glide);
    return 0;
}

int VELO_STDCALL OnShowWindow(CLyricEngine* self) {
    self->ops->CreateLyricWindow(self);
    if (HWND w = self->lyricWindow.hwnd()) win::ShowWindow(w, win::SW_SHOWNORMAL);
    return 0;
}

int VELO_STDCALL CreateLyricWindow(CLyricEngine* self) {
    // A repeated call reuses the window and only records its handle again.
    HWND w = self->lyricWindow.hwnd();
    State().lyricHwnd = w ? w : self->lyricWindow.Create();
    return 0;
}

int VELO_STDCALL OnConfigure(CLyricEngine* self) {
    // Opens the window first when none is recorded, since the expand command is sent to it.
    if (!State().lyricHwnd) self->ops->OnShowWindow(self);
    if (HWND w = self->lyricWindow.hwnd()) {
        win::ShowWindow(w, win::SW_SHOW);
        win::SendMessage(w, win::WM_COMMAND, kIdExpand, 0);
    }
    return 0;
}

int VELO_STDCALL StartSearchThread(CLyricEngine*) {
    StartPackIndexBuild();
    return 1;
}

// Filled by position: the order must be that of the fields in CLyricEngineOps.
constexpr CLyricEngineOps kOps = {
    OnSongChanged, SaveDownloadedLyric, OnAttach,          OnSaveSettings, OnPosition,
    OnDraw,        OnShowWindow,        CreateLyricWindow, OnConfigure,    StartSearchThread,
};

}  // namespace

bool CreateEngine() {
    EngineState& s = State();
    // A second host object gets the running engine, and nothing below is reset.
    if (s.engine) return true;
    std::unique_ptr<CLyricEngine> e(new (std::nothrow) CLyricEngine);
    if (!e) return false;
    e->ops = &kOps;
    e->lyricWindow.SetOpenHook(OnLyricWindowOpen);
    s.lyricHwnd = nullptr;
    packs::ResetIndex();
    SetPackEntryReaders(packs::ReadZipEntry, packs::ReadRarEntry);
    finder::ClearArtistAndTitle();
    // The script is read while the host sets up, not at the first song.
    EnsureScript();
    SetPackListChangedHook(RestartPackIndex);
    // Stored last: until here ClearLyricView and RestartPackIndex find no engine and do nothing.
    s.engine = std::move(e);
    return true;
}

void DestroyEngine() {
    EngineState& s = State();
    // Both the last Release and the library's unloading come here; the later one finds nothing to
    // do.
    if (!s.engine) return;
    s.engine->ops->OnSaveSettings(s.engine.get());
    s.engine.reset();
    s.refCount = 0;
}
