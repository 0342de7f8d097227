#include "engine/ui/render.h"

#include <cstring>
#include <mutex>
#include <string>

#include "engine/base/engine_folder.h"
#include "engine/base/product.h"
#include "engine/base/text_field.h"
#include "engine/finder/finder_state.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings_state.h"

namespace {

constexpr win::COLORREF kBackground = win::RGB(0, 0, 0);
constexpr win::COLORREF kLineColor = win::RGB(0, 255, 0);
constexpr win::COLORREF kCurrentLineColor = win::RGB(255, 0, 0);
constexpr win::COLORREF kSideTextColor = win::RGB(255, 255, 255);
constexpr win::COLORREF kProductColor = win::RGB(128, 0, 255);
constexpr win::COLORREF kStatusColor = win::RGB(255, 255, 0);

// Areas wider than this get the logo, the larger font steps and the lower side strip.
constexpr int kWideArea = 600;
constexpr int kMinFontSize = 12;
constexpr int kSongFaceBelow = 18;  // smaller fonts are drawn in the Song face
constexpr size_t kFaceBytes = 18;
constexpr const char* kSongFace = "宋体";
constexpr const char* kLogoFile = "velo_logo.png";  // bitmap 6003

// Only this thread's drawing is guarded: the lyric window and a host's DrawLyric may
// draw on their own threads at the same time.
thread_local bool tRendering = false;

std::mutex gFolderMutex;
std::string gResourceFolder;

std::string LogoPath() {
    std::lock_guard lock(gFolderMutex);
    if (gResourceFolder.empty()) gResourceFolder = EngineFolder();
    return gResourceFolder + "/" + kLogoFile;
}

// Made on first use and kept until the library unloads: only the lyric font is made
// per repaint.
HFONT SmallFont() {
    static const win::UniqueFont font(win::CreateFont(14, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                                      win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN,
                                                      kSongFace));
    return font.get();
}

void DrawSideText(HDC dc, const RECT& strip) {
    const FinderState& song = finder::State();
    std::string text = song.songArtist + "   " + song.songTitle;
    RECT rect = strip;
    win::DrawText(dc, text.c_str(), -1, &rect, win::DT_WORDBREAK | win::DT_VCENTER);
}

void DrawLoadedLyric(HDC dc, int line, const RECT& area, const LrcDocument& doc,
                     const RECT& strip) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    int size = width / 30;
    const bool narrow = size < kMinFontSize;
    if (narrow) size = kMinFontSize;
    if (size % 2 != 0) ++size;
    const std::string face = size < kSongFaceBelow
                                 ? std::string(kSongFace)
                                 : std::string(CutText(settings::State().fontFace, kFaceBytes));
    win::UniqueFont font(win::CreateFont(-size, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                         win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN,
                                         face.c_str()));
    win::ScopedSelect<HFONT> selected(dc, font.get());
    win::SetBkMode(dc, win::TRANSPARENT);

    SIZE extent{};
    win::GetTextExtentPoint32(dc, "A", 1, &extent);
    const int rowHeight = extent.cy + 1;
    const int rows = rowHeight > 0 ? height / rowHeight : 0;
    int index = line - rows / 2 + 1;
    for (int k = 0; k < rows; ++k, ++index) {
        win::SetTextColor(dc, index == line ? kCurrentLineColor : kLineColor);
        if (index < 0 || index >= doc.lineCount) continue;
        RECT row{area.left, 2 + k * rowHeight, area.left + width, 2 + k * rowHeight + rowHeight};
        win::DrawText(dc, doc.lines[index].text, -1, &row, win::DT_CENTER);
    }
    if (!narrow) {
        win::SelectObject(dc, SmallFont());
        win::SetTextColor(dc, kSideTextColor);
        DrawSideText(dc, strip);
    }
}

void DrawProductAndStatus(HDC dc, const RECT& area, const LrcDocument& doc, HBITMAP logo,
                          const win::BITMAP& logoSize, const RECT& strip) {
    win::ScopedSelect<HFONT> selected(dc, SmallFont());
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, kProductColor);
    if (logo) DrawTransparent(dc, 0, 0, logoSize.bmWidth, logoSize.bmHeight, logo, 0, 0, true);

    std::string text =
        std::string(kProductName) + "\n" + kProductVersion + "\n" + kProductDescription;
    if (doc.status == kLrcStatusLoading) text += "\n正在载入歌词...";
    if (doc.status == kLrcStatusFailed) text += "\nX - 歌词没有找到,试试手动在线查找!";
    RECT rect = area;
    win::DrawText(dc, text.c_str(), -1, &rect, win::DT_CENTER);

    win::SetTextColor(dc, kStatusColor);
    rect = area;
    win::DrawText(dc, finder::State().statusText.c_str(), -1, &rect,
                  win::DT_CENTER | win::DT_SINGLELINE | win::DT_BOTTOM);
    DrawSideText(dc, strip);
}

}  // namespace

RenderingScope::RenderingScope() : first_(!tRendering) {
    tRendering = true;
}

RenderingScope::~RenderingScope() {
    if (first_) tRendering = false;
}

RenderInputs CurrentRenderInputs(int line) {
    const FinderState& song = finder::State();
    return {line,           lyric::State().version,     song.songArtist,
            song.songTitle, settings::State().fontFace, song.statusText};
}

void SetRenderResourceFolder(std::string folder) {
    std::lock_guard lock(gFolderMutex);
    gResourceFolder = std::move(folder);
}

int RenderLyric(int line, HWND window, const RECT& area, HDC dc, const LrcDocument& doc) {
    const RenderingScope scope;
    if (!scope.first()) return 0;

    win::UniqueBitmap logo(win::LoadBitmapFile(LogoPath().c_str()));
    win::BITMAP logoSize{};
    if (logo) win::GetObject(logo.get(), sizeof logoSize, &logoSize);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const RECT strip = width > kWideArea
                           ? RECT{area.left + 50, area.top + 100, area.left + 64, area.bottom}
                           : RECT{area.left + 14, area.top + 56, area.left + 28, area.bottom};

    // Drawn off screen and copied in one piece, so a repaint never flickers.
    win::UniqueDC memory(win::CreateCompatibleDC(dc));
    win::UniqueBitmap offscreen(win::CreateCompatibleBitmap(dc, width, height));
    if (!memory || !offscreen) return 1;
    win::ScopedSelect<HBITMAP> selected(memory.get(), offscreen.get());
    const win::UniqueBrush black(win::CreateSolidBrush(kBackground));
    win::FillRect(memory.get(), &area, black.get());

    if (doc.loaded) {
        if (width > kWideArea && logo) {
            DrawTransparent(memory.get(), 0, 0, logoSize.bmWidth, logoSize.bmHeight, logo.get(), 0,
                            0, true);
        }
        DrawLoadedLyric(memory.get(), line, area, doc, strip);
    } else {
        DrawProductAndStatus(memory.get(), area, doc, logo.get(), logoSize, strip);
    }
    win::BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, win::SRCCOPY);
    return 1;
}

void DrawSungLine(HDC dc, const RECT& row, const char* text, const LineFill* fill,
                  win::COLORREF restColor) {
    const int sung = fill ? SungBytes(text, *fill) : 0;
    if (sung <= 0) {
        win::SetTextColor(dc, restColor);
        RECT rect = row;
        win::DrawText(dc, text, -1, &rect, win::DT_CENTER);
        return;
    }
    // Two runs side by side where the centred whole would stand.
    SIZE whole{}, head{};
    const int length = static_cast<int>(strlen(text));
    win::GetTextExtentPoint32(dc, text, length, &whole);
    win::GetTextExtentPoint32(dc, text, sung, &head);
    const int left = row.left + (row.right - row.left - whole.cx) / 2;
    RECT sungRect{left, row.top, left + head.cx, row.bottom};
    win::SetTextColor(dc, kCurrentLineColor);
    win::DrawText(dc, text, sung, &sungRect, win::DT_LEFT | win::DT_SINGLELINE);
    RECT restRect{left + head.cx, row.top, row.right, row.bottom};
    win::SetTextColor(dc, restColor);
    win::DrawText(dc, text + sung, length - sung, &restRect, win::DT_LEFT | win::DT_SINGLELINE);
}

BOOL DrawTransparent(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int srcX,
                     int srcY, bool masked) {
    if (!dc || !bitmap || width <= 0 || height <= 0) return FALSE;
    const win::UniqueDC source(win::CreateCompatibleDC(dc));
    const win::ScopedSelect<HBITMAP> sourceBitmap(source.get(), bitmap);
    if (!masked)
        return win::BitBlt(dc, x, y, width, height, source.get(), srcX, srcY, win::SRCCOPY);

    // What lies under the bitmap now.
    const win::UniqueDC back(win::CreateCompatibleDC(dc));
    const win::UniqueBitmap backBits(win::CreateCompatibleBitmap(dc, width, height));
    const win::ScopedSelect<HBITMAP> backBitmap(back.get(), backBits.get());
    win::BitBlt(back.get(), 0, 0, width, height, dc, x, y, win::SRCCOPY);

    // White where the bitmap has its transparent colour.
    const win::UniqueDC mask(win::CreateCompatibleDC(dc));
    const win::UniqueBitmap maskBits(win::CreateBitmap(width, height, 1, 1, nullptr));
    const win::ScopedSelect<HBITMAP> maskBitmap(mask.get(), maskBits.get());
    if (srcX != 0 || srcY != 0) win::PatBlt(mask.get(), 0, 0, width, height, win::WHITENESS);
    const win::COLORREF oldBack = win::SetBkColor(source.get(), win::GetPixel(source.get(), 0, 0));
    win::BitBlt(mask.get(), 0, 0, width, height, source.get(), srcX, srcY, win::SRCCOPY);
    win::SetBkColor(source.get(), oldBack);

    // Holes where the bitmap is opaque, and the bitmap with black where it is not.
    win::BitBlt(back.get(), 0, 0, width, height, mask.get(), 0, 0, win::SRCAND);
    const win::UniqueDC image(win::CreateCompatibleDC(dc));
    const win::UniqueBitmap imageBits(win::CreateCompatibleBitmap(dc, width, height));
    const win::ScopedSelect<HBITMAP> imageBitmap(image.get(), imageBits.get());
    win::BitBlt(image.get(), 0, 0, width, height, mask.get(), 0, 0, win::NOTSRCCOPY);
    win::BitBlt(image.get(), 0, 0, width, height, source.get(), srcX, srcY, win::SRCAND);

    win::SetStretchBltMode(back.get(), win::COLORONCOLOR);
    win::StretchBlt(back.get(), 0, 0, width - 1, height - 1, image.get(), 0, 0, width, height,
                    win::SRCPAINT);
    return win::BitBlt(dc, x, y, width, height, back.get(), 0, 0, win::SRCCOPY);
}
