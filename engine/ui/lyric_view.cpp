/*
 * Keeps the current lyric text, line and play position, and paints them in a child window.
 * SetLyric stores a report, compares what would be drawn with what was last drawn, and repaints on
 * a difference. Painting goes through WM_ERASEBKGND, where the stored values and the glide's
 * offset for the current tick reach the renderer. While the column glides, a timer drives further
 * frames. The window finds its object through its user data, set by Create and cleared by Detach.
 */
#include "engine/ui/lyric_view.h"

#include "engine/lyric/lyric_state.h"
#include "engine/ui/lyric_window_ids.h"
#include "engine/ui/render.h"
#include "platform/qt/gdi.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace {

// The glide's frames: about sixty a second.
constexpr UINT_PTR kGlideTimer = 1;
constexpr UINT kGlideFrameMs = 16;

}  // namespace

void CLyricView::RegisterWindowClass() {
    static bool registered = false;
    if (registered) return;
    win::WNDCLASS wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kLyricViewClass;
    // The flag records success, so a failed registration is tried again on the next call.
    registered = win::RegisterClass(&wc) != 0;
}

HWND CLyricView::Create(HWND parent, int x, int y, int width, int height) {
    RegisterWindowClass();
    hwnd_ = win::CreateWindowEx(
        0, kLyricViewClass, "", win::WS_CHILD | win::WS_VISIBLE, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(kIdLyricView)), nullptr, nullptr);
    // The pointer is stored after creation, so messages sent during CreateWindowEx find no object
    // and get the default handling.
    if (hwnd_) win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A new window has shown nothing yet, so the next SetLyric must paint even when text and line
    // are unchanged.
    shownOnce_ = false;
    return hwnd_;
}

// Stops the timer and clears the user data before the handle is forgotten; later messages to the
// window then reach DefWindowProc instead of this object.
void CLyricView::Detach() {
    if (hwnd_) {
        win::KillTimer(hwnd_, kGlideTimer);
        win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, 0);
    }
    hwnd_ = nullptr;
    shownOnce_ = false;
}

LRESULT VELO_STDCALL CLyricView::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CLyricView*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (self && self->hwnd_ == hwnd) {
        if (msg == VELO_VM_GETCURRENTLINE) return self->line_;
        if (msg == VELO_VM_GETLINECOUNT) {
            const LrcDocument& doc = lyric::State().doc;
            return doc.loaded ? doc.lineCount : 0;
        }
        if (msg == win::WM_ERASEBKGND) {
            RECT client{};
            win::GetClientRect(hwnd, &client);
            RenderLyric(self->line_, self->position_, hwnd, client, reinterpret_cast<HDC>(wParam),
                        lyric::State().doc, self->glide_.At(win::GetTickCount()));
            // Nonzero tells the system that the background is done, so it is not erased over the
            // drawing.
            return 1;
        }
        if (msg == win::WM_TIMER && wParam == kGlideTimer) {
            self->GlideStep();
            return 0;
        }
        // The view draws while its background is erased, so painting only validates.
        if (msg == win::WM_PAINT) {
            win::PAINTSTRUCT paint;
            win::BeginPaint(hwnd, &paint);
            win::EndPaint(hwnd, &paint);
            return 0;
        }
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

void CLyricView::SetLyric(const std::string& text, int line, int positionMs) {
    position_ = positionMs;
    const DWORD now = win::GetTickCount();
    // The glide is told of the new line before it is sampled, so the inputs compared below already
    // include the movement this report starts.
    glide_.Follow(lyric::State().doc, lyric::State().version, line, now);
    const ColumnGlide glide = glide_.At(now);
    RECT client{};
    if (hwnd_) win::GetClientRect(hwnd_, &client);
    // Every position report lands here, ten times a second: between two line changes
    // the picture would come out the same, unless a fill moves on.
    RenderInputs inputs =
        CurrentRenderInputs(line, positionMs, client, glide, hwnd_ && win::HasWindowSurface(hwnd_));
    if (hwnd_ && shownOnce_ && text == text_ && line == line_ && inputs == shown_) return;
    text_ = text;
    line_ = line;
    shown_ = std::move(inputs);
    // Without a window the values are stored but count as not shown.
    shownOnce_ = hwnd_ != nullptr;
    if (!hwnd_) return;
    win::SetWindowText(hwnd_, text_.c_str());
    if (glide.gliding) win::SetTimer(hwnd_, kGlideTimer, kGlideFrameMs, nullptr);
    Repaint();
}

void CLyricView::Repaint() {
    // Asking for an erase is what triggers the drawing. UpdateWindow then has the paint handled at
    // once rather than when the queue is idle.
    win::InvalidateRect(hwnd_, nullptr, TRUE);
    win::UpdateWindow(hwnd_);
}

void CLyricView::GlideStep() {
    const ColumnGlide glide = glide_.At(win::GetTickCount());
    // Drawn with the inputs it now shows, so that the next report compares with them.
    if (shown_.smoothDisplay) shown_.glide = glide;
    Repaint();
    // The timer stops after the repaint, so the column's resting position is drawn as the last
    // frame.
    if (!glide.gliding) win::KillTimer(hwnd_, kGlideTimer);
}
