#include "engine/ui/overlay.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/lyric/karaoke.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_menu.h"
#include "engine/ui/lyric_window_ids.h"
#include "engine/ui/render.h"
#include "platform/qt/gdi.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// The bar's pixels of this colour are holes. Black, so that the edges of the letters,
// smoothed towards it, read as a thin dark outline over any desktop.
constexpr win::COLORREF kColorKey = win::RGB(0, 0, 0);

constexpr int kMinLinePx = 20;
constexpr int kMaxLinePx = 72;

// What the bar shows: equal pictures draw the same pixels.
struct BarPicture {
    std::string current;
    std::string next;
    bool filling = false;  // the smooth display fills current by fill
    LineFill fill;
    std::string face;
    bool operator==(const BarPicture&) const = default;
    // As the lyric view does: what the bar shows is its window text for any tool to read.
    std::string Text() const { return current + "\n" + next; }
};

struct BarLayout {
    RECT rect;
    int currentPx;
    int nextPx;
};

// The bar and what it shows, reached from the position reports' thread and the bar's.
std::mutex gMutex;
HWND gBar = nullptr;
BarPicture gShown;
int gLine = -1;
int gPositionMs = -1;

// Four fifths of the work area's width, low on it, the line's size following its height.
BarLayout LayoutFor(const RECT& work) {
    const int width = work.right - work.left;
    const int height = work.bottom - work.top;
    const int currentPx = std::clamp(height / 18, kMinLinePx, kMaxLinePx);
    const int nextPx = currentPx * 2 / 3;
    const int barWidth = width * 4 / 5;
    const int barHeight = (currentPx + nextPx) * 3 / 2;
    const int left = work.left + (width - barWidth) / 2;
    const int bottom = work.bottom - height / 20;
    return {{left, bottom - barHeight, left + barWidth, bottom}, currentPx, nextPx};
}

BarLayout CurrentLayout() {
    RECT work{};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    return LayoutFor(work);
}

// The entry holding line, large, and under it, smaller, its translation when one is
// shown, else the next entry's line.
BarPicture PictureAt(int line, int positionMs) {
    const LrcDocument& doc = lyric::State().doc;
    const SettingsState& settings = settings::State();
    BarPicture picture;
    picture.face = LyricFontFace();
    if (!doc.loaded || line < 0) return picture;
    const std::vector<LyricEntry> entries = LyricEntries(doc);
    const int entry = EntryOf(entries, line);
    if (entry < 0) return picture;
    const LyricEntry& shown = entries[static_cast<size_t>(entry)];
    picture.current = doc.lines[shown.line].text;
    if (settings.smoothDisplay) {
        picture.filling = true;
        picture.fill = FillAt(doc, shown.line, positionMs);
    }
    if (settings.showTranslation && shown.translation >= 0) {
        picture.next = doc.lines[shown.translation].text;
    } else if (static_cast<size_t>(entry) + 1 < entries.size()) {
        picture.next = doc.lines[entries[static_cast<size_t>(entry) + 1].line].text;
    }
    return picture;
}

win::UniqueFont LineFont(int px, const std::string& face) {
    return win::UniqueFont(win::CreateFont(-px, 0, 0, 0, win::FW_BOLD, 0, 0, 0,
                                           win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN,
                                           face.c_str()));
}

void DrawBar(HDC dc, const RECT& client, const BarPicture& picture) {
    const win::UniqueBrush key(win::CreateSolidBrush(kColorKey));
    win::FillRect(dc, &client, key.get());
    win::SetBkMode(dc, win::TRANSPARENT);
    const BarLayout layout = CurrentLayout();

    // Both made before either is selected, so that neither is still selected when it goes.
    const win::UniqueFont large = LineFont(layout.currentPx, picture.face);
    const win::UniqueFont small = LineFont(layout.nextPx, picture.face);
    win::ScopedSelect<HFONT> selected(dc, large.get());
    const RECT current{client.left, client.top, client.right, client.top + RowHeightOf(dc)};
    if (picture.filling) {
        DrawSungLine(dc, current, picture.current.c_str(), &picture.fill, kLineColor);
    } else {
        DrawSungLine(dc, current, picture.current.c_str(), nullptr, kCurrentLineColor);
    }

    win::SelectObject(dc, small.get());
    const RECT next{client.left, current.bottom, client.right, current.bottom + RowHeightOf(dc)};
    DrawSungLine(dc, next, picture.next.c_str(), nullptr, kLineColor);
}

void Forget(HWND bar) {
    std::lock_guard lock(gMutex);
    if (gBar == bar) gBar = nullptr;
}

LRESULT VELO_STDCALL BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case win::WM_ERASEBKGND:
            return 1;  // the bar paints every pixel
        case win::WM_PAINT: {
            win::PAINTSTRUCT paint;
            if (HDC dc = win::BeginPaint(hwnd, &paint)) {
                BarPicture picture;
                {
                    std::lock_guard lock(gMutex);
                    picture = gShown;
                }
                RECT client{};
                win::GetClientRect(hwnd, &client);
                DrawBar(dc, client, picture);
            }
            win::EndPaint(hwnd, &paint);
            return 0;
        }
        case win::WM_NCHITTEST:
            // Where the bar takes the pointer at all, a press drags it.
            return win::HTCAPTION;
        case win::WM_NCRBUTTONDOWN:
            ShowLyricMenu(win::GetParent(hwnd), win::GET_X_LPARAM(lParam),
                          win::GET_Y_LPARAM(lParam));
            return 0;
        case win::WM_CLOSE:
            win::ShowWindow(hwnd, win::SW_HIDE);
            return 0;
        case win::WM_NCDESTROY:
            Forget(hwnd);
            break;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeBar(HWND owner) {
    static const bool registered = [] {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = BarProc;
        wc.lpszClassName = kOverlayWindowClass;
        return win::RegisterClass(&wc) != 0;
    }();
    if (!registered) return nullptr;
    const RECT r = CurrentLayout().rect;
    HWND bar =
        win::CreateWindowEx(win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT | win::WS_EX_TOPMOST |
                                win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE,
                            kOverlayWindowClass, "", win::WS_POPUP, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    if (bar) win::SetLayeredWindowAttributes(bar, kColorKey, 255, win::LWA_COLORKEY);
    return bar;
}

}  // namespace

bool OverlayShown() {
    std::lock_guard lock(gMutex);
    return gBar && win::IsWindowVisible(gBar);
}

void ShowOverlay(bool show, HWND owner) {
    HWND bar;
    {
        std::lock_guard lock(gMutex);
        bar = gBar;
    }
    if (!show) {
        if (bar) win::ShowWindow(bar, win::SW_HIDE);
        return;
    }
    if (!bar) {
        if (!owner) owner = win::FindWindow(kLyricWindowClass, nullptr);
        if (!owner || win::GetWindowThreadProcessId(owner, nullptr) != win::GetCurrentThreadId()) {
            return;
        }
        bar = MakeBar(owner);
        if (!bar) return;
    }
    std::string text;
    {
        // What it showed before it was hidden may be long gone.
        std::lock_guard lock(gMutex);
        gBar = bar;
        gShown = PictureAt(gLine, gPositionMs);
        text = gShown.Text();
    }
    win::SetWindowText(bar, text.c_str());
    win::ShowWindow(bar, win::SW_SHOWNA);
    win::InvalidateRect(bar, nullptr, TRUE);
}

void UpdateOverlay(int line, int positionMs) {
    HWND bar;
    {
        std::lock_guard lock(gMutex);
        gLine = line;
        gPositionMs = positionMs;
        bar = gBar;
    }
    if (!bar || !win::IsWindowVisible(bar)) return;
    BarPicture picture = PictureAt(line, positionMs);
    std::string text = picture.Text();
    {
        std::lock_guard lock(gMutex);
        if (picture == gShown) return;
        // A fill that moves on leaves the text as it was.
        if (text == gShown.Text()) text.clear();
        gShown = std::move(picture);
    }
    if (!text.empty()) win::SetWindowText(bar, text.c_str());
    win::InvalidateRect(bar, nullptr, TRUE);
}

HWND OverlayWindow() {
    std::lock_guard lock(gMutex);
    return gBar;
}
