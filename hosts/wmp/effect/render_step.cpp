/*
 * Turns a player frame into engine calls: the play position becomes whole milliseconds, the song
 * is reported when the frame falls in a check window, and the lyric is drawn at the position plus
 * an offset set by keys. The offset and two busy flags are shared by all callers in the library,
 * while the song texts belong to the caller. The flags turn away calls that arrive while a message
 * box or a song check is still running.
 */
#include "hosts/wmp/effect/render_step.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "hosts/wmp/effect/engine_load.h"
#include "platform/com/automation.h"
#include "platform/com/com_ptr.h"
#include "platform/win/message_box.h"

namespace effect {

namespace {

constexpr size_t kFieldBytes = 255;
constexpr int kOffsetStepMs = 500;

int32_t gDrawingOffsetMs = 0;
bool gCheckBusy = false;
// The player keeps drawing while the box about missing controls waits for its answer.
bool gBoxOpen = false;

com::ComPtr<IWMPControls> ControlsOf(IWMPCore* core) {
    IWMPControls* controls = nullptr;
    if (FAILED(core->lpVtbl->get_controls(core, &controls))) return {};
    return com::ComPtr<IWMPControls>::Adopt(controls);
}

// Seconds to milliseconds, truncated; positions beyond 32 bits stop at its ends.
int32_t Milliseconds(double seconds) {
    const double ms = std::trunc(seconds * 1000.0);
    if (std::isnan(ms)) return 0;
    if (ms <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (ms >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(ms);
}

// Added as unsigned because signed overflow is undefined; a position clamped at the 32-bit limit
// can still meet a nonzero offset.
int32_t WrappingSum(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

std::string MediaText(IWMPMedia* media, HRESULT(VELO_STDCALL* get)(IWMPMedia*, BSTR*)) {
    com::Bstr text;
    if (FAILED(get(media, text.Out()))) return {};
    return text.Utf8(kFieldBytes);
}

}  // namespace

bool InCheckWindow(int ms) {
    // 8000 to 8999 divide to 8, and 8 % 5 is 3, so they check; 9000 gives 4 and does not. Position
    // 0 never checks.
    return ms > 0 && (ms < 4000 || (ms / 1000) % 5 == 3);
}

void RenderStep(IWMPCore* core, HWND playerWindow, const RECT* area, HDC dc, SongFields& song) {
    if (!core || gBoxOpen) return;
    com::ComPtr<IWMPControls> controls = ControlsOf(core);
    if (!controls) {
        gBoxOpen = true;
        win::MessageBox(nullptr, "Help me pCtrl == NULL ", "test", win::MB_OK);
        gBoxOpen = false;
        return;
    }
    double seconds = 0.0;
    controls->lpVtbl->get_currentPosition(controls.get(), &seconds);
    controls.Reset();
    const int32_t ms = Milliseconds(seconds);
    // Before the draw, so the engine knows the song before it is asked for a lyric.
    if (InCheckWindow(ms)) SongCheck(core, song);
    if (ILyricEngine* engine = Engine()) {
        engine->lpVtbl->DrawLyric(engine, WrappingSum(ms, gDrawingOffsetMs), playerWindow, area,
                                  dc);
    }
}

void SongCheck(IWMPCore* core, SongFields& song) {
    if (!core || gCheckBusy) return;
    gCheckBusy = true;
    // Lowers the flag on the early returns below as well; left up, it would block later checks.
    struct Clear {
        ~Clear() { gCheckBusy = false; }
    } clear;
    if (!ControlsOf(core)) return;
    IWMPMedia* found = nullptr;
    if (FAILED(core->lpVtbl->get_currentMedia(core, &found)) || !found) {
        // Title and author keep their old texts here, and the engine is not told.
        song.path.clear();
        return;
    }
    const auto media = com::ComPtr<IWMPMedia>::Adopt(found);
    song.path = MediaText(media.get(), media->lpVtbl->get_sourceURL);
    song.title = MediaText(media.get(), media->lpVtbl->get_name);
    com::Bstr author;
    const com::Bstr attribute("Author");
    if (SUCCEEDED(media->lpVtbl->getItemInfo(media.get(), attribute.get(), author.Out()))) {
        song.author = author.Utf8(kFieldBytes);
    } else {
        song.author.clear();
    }
    if (ILyricEngine* engine = Engine()) {
        engine->lpVtbl->SongChanged(engine, song.path.c_str(), song.title.c_str(),
                                    song.author.c_str());
    }
}

void ApplyOffsetKey(SHORT key) {
    switch (key) {
        case '+':
            // At 5000 ms, one "+" from zero asks the engine for 4500.
            gDrawingOffsetMs = WrappingSum(gDrawingOffsetMs, -kOffsetStepMs);
            break;
        case '-':
            gDrawingOffsetMs = WrappingSum(gDrawingOffsetMs, kOffsetStepMs);
            break;
        case 'c':
            gDrawingOffsetMs = 0;
            break;
        default:
            break;
    }
}

}  // namespace effect
