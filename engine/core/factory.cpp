// The exported factory and the interface object handed to hosts.
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/engine_state.h"
#include "engine/core/lyric_engine.h"
#include "engine/core/tool_reports.h"
#include "engine/base/product.h"
#include "engine/base/text_field.h"
#include "engine/ui/lyric_menu.h"
#include "engine/ui/online_dialog.h"
#include "platform/win/entry_guard.h"
#include "platform/win/window.h"
#include "velo/lyric_engine.h"

namespace {

// Copies text into a field of width bytes; a text that fills the field gets no
// terminator, and a cut never splits a character.
void BoundedCopy(char* dst, const char* text, size_t width) {
    // Lengths are in bytes. A text exactly as long as the width takes the path below, since its
    // zero has no room.
    size_t len = strlen(text);
    if (len < width) {
        memcpy(dst, text, len + 1);
        return;
    }
    // With width 4 and "abcé", which is 5 bytes long, the cut falls before the two-byte é: 3 bytes
    // are copied and index 3 gets the zero.
    std::string_view cut = CutText(text, width);
    memcpy(dst, cut.data(), cut.size());
    if (cut.size() < width) dst[cut.size()] = 0;
}

// Null before CreateEngine succeeds and after DestroyEngine, so callers test it on each call.
CLyricEngine* Engine() {
    return State().engine.get();
}

// Every slot runs in win::GuardEntry: -1 is the failure of those that need the engine.
constexpr int kFailed = -1;

// Works without an engine. Each pointer may be null; otherwise it needs room for 100, 20 or 255
// bytes, in that order.
int VELO_STDCALL GetInfo(ILyricEngine*, char* name, char* version, char* description) {
    return win::GuardEntry(0, [&] {
        if (name) BoundedCopy(name, kProductName, 100);
        if (version) BoundedCopy(version, kProductVersion, 20);
        if (description) BoundedCopy(description, kProductDescription, 255);
        return 1;
    });
}

// The host's object is ignored here, as in the other slots except Release: the work goes to the
// one shared engine through its ops table.
int VELO_STDCALL SongChanged(ILyricEngine*, const char* path, const char* title,
                             const char* artist) {
    return win::GuardEntry(kFailed, [&] {
        CLyricEngine* e = Engine();
        return e ? e->ops->OnSongChanged(e, path, title, artist) : kFailed;
    });
}

int VELO_STDCALL Attach(ILyricEngine*, HMODULE module, HWND host, BOOL show) {
    return win::GuardEntry(kFailed, [&] {
        CLyricEngine* e = Engine();
        return e ? e->ops->OnAttach(e, module, host, show) : kFailed;
    });
}

int VELO_STDCALL SaveSettings(ILyricEngine*) {
    return win::GuardEntry(kFailed, [&] {
        CLyricEngine* e = Engine();
        return e ? e->ops->OnSaveSettings(e) : kFailed;
    });
}

int VELO_STDCALL SetPosition(ILyricEngine*, int positionMs) {
    return win::GuardEntry(kFailed, [&] {
        CLyricEngine* e = Engine();
        return e ? e->ops->OnPosition(e, positionMs) : kFailed;
    });
}

int VELO_STDCALL ShowLyricWindow(ILyricEngine*) {
    return win::GuardEntry(kFailed, [&] {
        CLyricEngine* e = Engine();
        return e ? e->ops->OnShowWindow(e) : kFailed;
    });
}

int VELO_STDCALL Configure(ILyricEngine*) {
    return win::GuardEntry(kFailed, [&] {
        CLyricEngine* e = Engine();
        return e ? e->ops->OnConfigure(e) : kFailed;
    });
}

void VELO_STDCALL Release(ILyricEngine* self) {
    // Takes ownership first, so the object is deleted on return whatever the guarded part does.
    // self must come from Vev_erozu and is dead afterwards.
    std::unique_ptr<ILyricEngine> owned(self);
    win::GuardEntry([] {
        EngineState& s = State();
        --s.refCount;
        // Two objects share one engine: the first Release takes refCount from 2 to 1 and keeps it,
        // the second destroys it, which also saves the settings.
        if (s.engine && s.refCount <= 0) DestroyEngine();
    });
}

int VELO_STDCALL DrawLyric(ILyricEngine*, int positionMs, HWND window, const RECT* area, HDC dc) {
    return win::GuardEntry(kFailed, [&] {
        CLyricEngine* e = Engine();
        return e ? e->ops->OnDraw(e, positionMs, window, area, dc) : kFailed;
    });
}

// The menu opens for a host that draws the lyric itself; its commands go to the
// lyric window, which exists for that even while hidden.
void OpenMenuForHost(CLyricEngine* e) {
    e->ops->CreateLyricWindow(e);
    HWND window = e->lyricWindow.hwnd();
    win::ShowWindow(window, win::SW_HIDE);
    POINT at{};
    win::GetCursorPos(&at);
    // A false return from the menu opens the online dialog instead.
    if (!ShowLyricMenu(window, at.x, at.y)) ShowOnlineDialog();
}

// Other codes are ignored, the message is not read, and the host gets 0 in each case.
int VELO_STDCALL HandleMouse(ILyricEngine*, int code, const MSG*) {
    return win::GuardEntry(0, [&] {
        CLyricEngine* e = Engine();
        if (e && code == VELO_MOUSE_CONFIGURE) e->ops->OnConfigure(e);
        if (e && code == VELO_MOUSE_MENU) OpenMenuForHost(e);
        return 0;
    });
}

// Filled by position: the order must match the fields of ILyricEngineVtbl, or a host's call lands
// in another slot.
constexpr ILyricEngineVtbl kInterface = {
    GetInfo,         SongChanged, Attach,  SaveSettings, SetPosition,
    ShowLyricWindow, Configure,   Release, DrawLyric,    HandleMouse,
};

}  // namespace

// Compares the request with four known names; a null or unknown request, or a null out, gives 0.
// What out must point to depends on the request.
extern "C" __attribute__((visibility("default"))) int VELO_STDCALL Vev_erozu(const char* request,
                                                                             void* out) {
    return win::GuardEntry(0, [&] {
        if (!request) return 0;
        // A host that passes no place for the pointer gets nothing, not a crash.
        if (strcmp(request, VELO_REQUEST_ENGINE) == 0 && out) {
            std::unique_ptr<ILyricEngine> object(new (std::nothrow) ILyricEngine{&kInterface});
            if (object) {
                // An engine that already exists is kept. If none can be made, the object is still
                // handed out and its engine slots return -1.
                CreateEngine();
                ++State().refCount;
            }
            // out is written even when the allocation failed, so the host then reads null.
            ILyricEngine* handed = object.release();
            *static_cast<ILyricEngine**>(out) = handed;
            if (handed) return 1;
        }
        if (strcmp(request, VELO_REQUEST_VERSION) == 0 && out) {
            // Here out is one block holding three fields at fixed offsets and widths.
            char* block = static_cast<char*>(out);
            BoundedCopy(block + VELO_VERSION_NAME_OFFSET, kProductName, VELO_VERSION_NAME_WIDTH);
            BoundedCopy(block + VELO_VERSION_VERSION_OFFSET, kProductVersion,
                        VELO_VERSION_VERSION_WIDTH);
            BoundedCopy(block + VELO_VERSION_DESCRIPTION_OFFSET, kProductDescription,
                        VELO_VERSION_DESCRIPTION_WIDTH);
            return 1;
        }
        if (strcmp(request, VELO_REQUEST_SEARCH_REPORT) == 0 && out) return SearchReport(out);
        if (strcmp(request, VELO_REQUEST_PACK_REPORT) == 0 && out) return PackReport(out);
        return 0;
    });
}
