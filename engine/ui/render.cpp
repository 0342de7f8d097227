/*
 * Draws a lyric document's state into a DC and works out from which inputs that picture comes.
 * RenderLyric paints into an off-screen bitmap: a loaded document goes to DrawLoadedLyric, which
 * sets out a column of entries around the current one, otherwise product text and status are
 * drawn. GlideClock turns a change of entry into a timed scroll; Follow records the change, and At
 * then gives the column's position for RenderLyric and CurrentRenderInputs. Song, settings and
 * lyric version are read from the engine's global states, the logo folder sits behind a mutex, and
 * a flag for each thread stops nested drawings.
 */
#include "engine/ui/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/engine_folder.h"
#include "engine/base/product.h"
#include "engine/base/text_field.h"
#include "engine/finder/finder_state.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings_state.h"

namespace {

constexpr win::COLORREF kBackground = win::RGB(0, 0, 0);
constexpr win::COLORREF kSideTextColor = win::RGB(255, 255, 255);
constexpr win::COLORREF kProductColor = win::RGB(128, 0, 255);
constexpr win::COLORREF kStatusColor = win::RGB(255, 255, 0);

// Areas wider than this get the logo, the larger font steps and the lower side strip.
constexpr int kWideArea = 600;
// LyricFontSize divides the width by 30, so this minimum applies to areas less than 360 pixels
// wide, which also lose the side text.
constexpr int kMinFontSize = 12;
constexpr int kSongFaceBelow = 18;  // smaller fonts are drawn in the Song face
constexpr size_t kFaceBytes = 18;
constexpr const char* kSongFace = "宋体";
constexpr const char* kLogoFile = "velo_logo.png";  // bitmap 6003

// Only this thread's drawing is guarded: the lyric window and a host's DrawLyric may
// draw on their own threads at the same time.
thread_local bool tRendering = false;

// Guards gResourceFolder, which LogoPath may fill in while another thread draws or sets it.
std::mutex gFolderMutex;
std::string gResourceFolder;

std::string LogoPath() {
    std::lock_guard lock(gFolderMutex);
    // The engine's folder is looked up only while none is set, then remembered. Setting an empty
    // folder therefore brings the engine's own back at the next drawing.
    if (gResourceFolder.empty()) gResourceFolder = EngineFolder();
    return gResourceFolder + "/" + kLogoFile;
}

// Made on first use and kept until the library unloads: only the lyric font is made
// per repaint.
HFONT SmallFont() {
    // The static's initialisation is thread-safe by the language, so two threads drawing for the
    // first time still make one font.
    static const win::UniqueFont font(win::CreateFont(14, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                                      win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN,
                                                      kSongFace));
    return font.get();
}

// The strip RenderLyric passes is only 14 pixels wide, so word breaking wraps artist and title
// into a column running down the side.
void DrawSideText(HDC dc, const RECT& strip) {
    const FinderState& song = finder::State();
    std::string text = song.songArtist + "   " + song.songTitle;
    RECT rect = strip;
    win::DrawText(dc, text.c_str(), -1, &rect, win::DT_WORDBREAK | win::DT_VCENTER);
}

// The lyric font's size for an area's width; narrow areas get the smallest.
int LyricFontSize(int width, bool* narrow) {
    int size = width / 30;
    *narrow = size < kMinFontSize;
    if (*narrow) size = kMinFontSize;
    // Sizes are kept even: a width of 400 gives 13, which becomes 14, and 600 gives 20 unchanged.
    // The pixel font thus changes only at every second step of the width.
    if (size % 2 != 0) ++size;
    return size;
}

// The face depends on the size asked for, so a translation can differ from its original: a size of
// 26 uses the chosen face, while its translation at 26 * 2 / 3 = 17 falls below kSongFaceBelow and
// gets the Song face. The negative height asks for the height of the characters rather than of the
// whole cell.
win::UniqueFont LyricFont(int size) {
    const std::string face = size < kSongFaceBelow ? std::string(kSongFace) : LyricFontFace();
    return win::UniqueFont(win::CreateFont(-size, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                           win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN,
                                           face.c_str()));
}

// How far from its left end text is sung by fill, in the DC's font.
int SungPixels(HDC dc, const char* text, const LineFill& fill) {
    const auto length = static_cast<int>(strnlen(text, kLrcTextField));
    // Both ends are forced into the text and into order, from first, so a fill that does not match
    // this text can't measure past its end or give a negative word width.
    const int from = std::clamp(fill.from, 0, length);
    const int to = std::clamp(fill.to, from, length);
    SIZE head{}, word{};
    win::GetTextExtentPoint32(dc, text, from, &head);
    win::GetTextExtentPoint32(dc, text, to, &word);
    // The sung part of the word is interpolated in pixels: with 40 pixels before the word, 100 up
    // to its end and a part of 0.5, the result is 40 + 0.5 * 60 = 70.
    return head.cx + static_cast<int>(std::lround(std::clamp(fill.part, 0.0, 1.0) *
                                                  static_cast<double>(word.cx - head.cx)));
}

// The entry holding line; a line outside the lyric counts as an entry before or after
// the others, so that the rows around it stand as they would.
int CurrentEntry(const std::vector<LyricEntry>& entries, const LrcDocument& doc, int line) {
    const int found = EntryOf(entries, line);
    if (found >= 0) return found;
    const auto count = static_cast<int>(entries.size());
    // Line -1 becomes entry -1, one row above the first, and line lineCount becomes entry count,
    // just below the last. The limit of kLrcMaxLines keeps the later multiplication by the row
    // height small however far off line is.
    if (line < 0) return std::max(line, -kLrcMaxLines);
    return count + std::min(line - doc.lineCount, kLrcMaxLines);
}

// Where each entry's rows start from the column's top: an original's row, and under it
// its translation's smaller one when translations are shown.
class Column {
  public:
    Column(const std::vector<LyricEntry>& entries, int rowHeight, int translationHeight)
        : rowHeight_(rowHeight) {
        // One more top than there are entries: the last is the column's full height, so Top(e + 1)
        // - Top(e) gives the height of the last entry too. With rows of 21, translations of 15 and
        // only the first of two entries translated, the tops are 0, 36 and 57.
        tops_.reserve(entries.size() + 1);
        int top = 0;
        for (const LyricEntry& entry : entries) {
            tops_.push_back(top);
            top += rowHeight + (entry.translation >= 0 ? translationHeight : 0);
        }
        tops_.push_back(top);
    }
    int Top(int entry) const {
        const auto last = static_cast<int>(tops_.size()) - 1;
        // Outside the column the spacing goes on in plain rows without translations. With tops 0,
        // 36 and 57 and rows of 21, entry -1 stands at -21 and entry 3 at 57 + 21 = 78.
        if (entry < 0) return entry * rowHeight_;
        if (entry > last) return tops_.back() + (entry - last) * rowHeight_;
        return tops_[static_cast<size_t>(entry)];
    }
    // Between two entries' tops for a position between them.
    double Top(double at) const {
        // Rounds down, not towards zero, so that a position of -0.5 lies halfway between entries
        // -1 and 0. With tops 0 and 36, position 0.5 gives 18.
        const double whole = std::floor(at);
        const int entry = static_cast<int>(whole);
        return Top(entry) + (at - whole) * (Top(entry + 1) - Top(entry));
    }

  private:
    std::vector<int> tops_;
    int rowHeight_;
};

void DrawLoadedLyric(HDC dc, int line, int positionMs, const RECT& area, const LrcDocument& doc,
                     const RECT& strip, const ColumnGlide& glide) {
    const SettingsState& settings = settings::State();
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    bool narrow = false;
    const int size = LyricFontSize(width, &narrow);
    // Declared before the selection, so it is destroyed after it; the same order holds for fonts
    // and bitmaps selected elsewhere here.
    win::UniqueFont font = LyricFont(size);
    win::ScopedSelect<HFONT> selected(dc, font.get());
    win::SetBkMode(dc, win::TRANSPARENT);
    const int rowHeight = RowHeightOf(dc);
    // Only whole rows count, and the drawing band below is exactly that many rows high.
    const int rows = rowHeight > 0 ? height / rowHeight : 0;

    const std::vector<LyricEntry> entries = LyricEntries(doc);
    const bool translations = settings.showTranslation != 0 &&
                              std::any_of(entries.begin(), entries.end(),
                                          [](const LyricEntry& e) { return e.translation >= 0; });
    win::UniqueFont small;
    // Stays 0 when translations are off, so Column spaces entries one row apart even where the
    // document has translations.
    int translationHeight = 0;
    if (translations) {
        small = LyricFont(size * 2 / 3);
        win::ScopedSelect<HFONT> measured(dc, small.get());
        translationHeight = RowHeightOf(dc);
    }
    const Column column(entries, rowHeight, translationHeight);
    const int current = CurrentEntry(entries, doc, line);
    // The current entry's row is where the current line stood before entries existed:
    // the row above the middle.
    const int bandTop = 2, bandBottom = 2 + rows * rowHeight;
    // The distance from the column's own coordinates to the area's. With 20 rows of 21 pixels the
    // current entry belongs at 2 + 9 * 21 = 191; if its top in the column is 360, shift is -169.
    // The conditional mixes double and int, so the fractional Top is called in both cases, and a
    // whole entry gives its exact top.
    const int shift = bandTop + (rows / 2 - 1) * rowHeight -
                      static_cast<int>(std::lround(column.Top(glide.gliding ? glide.at : current)));
    // While the column glides, rows stand partly outside the band, and the clip cuts them there.
    // It has to be undone before the side text, whose strip does not keep to the band.
    const int saved = win::SaveDC(dc);
    win::IntersectClipRect(dc, area.left, bandTop, area.right, bandBottom);
    for (int e = 0; e < static_cast<int>(entries.size()); ++e) {
        const int top = shift + column.Top(e);
        // Measured with the entry's whole height, so an entry whose original has scrolled out
        // still shows its translation. Tops never decrease, which lets the loop end at the first
        // entry below the band.
        if (top + column.Top(e + 1) - column.Top(e) <= bandTop) continue;
        if (top >= bandBottom) break;
        const LyricEntry& entry = entries[static_cast<size_t>(e)];
        const win::COLORREF color = e == current ? kCurrentLineColor : kLineColor;
        const char* text = doc.lines[entry.line].text;
        RECT row{area.left, top, area.left + width, top + rowHeight};
        // Without a known position the current line is drawn whole in the current colour. Its
        // translation below is never filled by words and takes that colour in both cases.
        if (e == current && settings.smoothDisplay && positionMs >= 0) {
            const LineFill fill = FillAt(doc, entry.line, positionMs);
            DrawSungLine(dc, row, text, &fill, kLineColor);
        } else {
            win::SetTextColor(dc, color);
            win::DrawText(dc, text, -1, &row, win::DT_CENTER);
        }
        if (translations && entry.translation >= 0) {
            win::ScopedSelect<HFONT> smaller(dc, small.get());
            RECT under{area.left, row.bottom, area.left + width, row.bottom + translationHeight};
            win::SetTextColor(dc, color);
            win::DrawText(dc, doc.lines[entry.translation].text, -1, &under, win::DT_CENTER);
        }
    }
    win::RestoreDC(dc, saved);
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

    // Loading and failed add a line under the product text; another status leaves the product text
    // alone.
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

std::string LyricFontFace() {
    return std::string(CutText(settings::State().fontFace, kFaceBytes));
}

int RowHeightOf(HDC dc) {
    // Depends on the selected font alone, not on the text to be drawn, so rows keep one height.
    // The font must be selected before the call; the extra pixel separates the rows.
    SIZE extent{};
    win::GetTextExtentPoint32(dc, "A", 1, &extent);
    return extent.cy + 1;
}

// first_ takes the flag's old value before the body sets it. An inner scope thus gets false and
// leaves the flag set when it ends, so the outer drawing stays guarded until its own scope closes.
RenderingScope::RenderingScope() : first_(!tRendering) {
    tRendering = true;
}

RenderingScope::~RenderingScope() {
    if (first_) tRendering = false;
}

void GlideClock::Follow(const LrcDocument& doc, unsigned version, int line, DWORD nowMs) {
    const int entry =
        doc.loaded && line >= 0 && line < doc.lineCount ? EntryOf(LyricEntries(doc), line) : -1;
    // Repeated reports within one entry, including a move between its original and its
    // translation, must not restart the glide's clock.
    if (known_ && version == version_ && entry == entry_) return;
    // Taken before the members change, since At computes from the old entry, start and time. A
    // glide that is interrupted goes on from where the column stands instead of jumping.
    const ColumnGlide standing = At(nowMs);
    // The column jumps instead of gliding at the first call, after a change of lyric version,
    // where the old entry number means nothing, and when either end is no entry.
    gliding_ = settings::State().smoothDisplay && known_ && version == version_ && entry_ >= 0 &&
               entry >= 0;
    if (gliding_) {
        const double from = standing.gliding ? standing.at : entry_;
        // A seek from entry 10 to entry 40 starts at 37 and scrolls three entries; a step from 10
        // to 11 starts at 10.
        from_ = std::clamp(from, static_cast<double>(entry - kGlideMaxEntries),
                           static_cast<double>(entry + kGlideMaxEntries));
        startMs_ = nowMs;
    }
    known_ = true;
    version_ = version;
    entry_ = entry;
}

ColumnGlide GlideClock::At(DWORD nowMs) const {
    const DWORD elapsed = nowMs - startMs_;  // the tick count wraps
    if (!gliding_ || elapsed >= kGlideMs) return {};
    // Quick at first and settling gently, as a scrolled list does.
    const double left = 1.0 - static_cast<double>(elapsed) / kGlideMs;
    // Halfway through, at 140 of 280 ms, left is 0.5 and 1 - 0.125 = 0.875 of the way is done: a
    // glide from 4 to 5 stands at 4.875.
    return {true, from_ + (entry_ - from_) * (1.0 - left * left * left)};
}

RenderInputs CurrentRenderInputs(int line, int positionMs, const RECT& area,
                                 const ColumnGlide& glide, bool drawn) {
    const FinderState& song = finder::State();
    const SettingsState& settings = settings::State();
    const LyricState& lyric = lyric::State();
    // Filled by position, so the order must follow the members of RenderInputs; two strings
    // swapped here would still compile.
    RenderInputs inputs{line,
                        lyric.version,
                        song.songArtist,
                        song.songTitle,
                        settings.fontFace,
                        song.statusText,
                        settings.smoothDisplay,
                        settings.showTranslation,
                        -1,
                        {}};
    const LrcDocument& doc = lyric.doc;
    // From here on the inputs depend on the play position. Returning early leaves fillEnd at -1
    // and the glide at rest, so position reports alone do not make the inputs differ.
    if (!settings.smoothDisplay || !doc.loaded || line < 0 || line >= doc.lineCount) return inputs;
    inputs.glide = glide;
    if (positionMs < 0) return inputs;
    const std::vector<LyricEntry> entries = LyricEntries(doc);
    // line may be an entry's translation, but the fill runs over the original, as in
    // DrawLoadedLyric. The index relies on EntryOf finding an entry for a line that passed the
    // range check above.
    const int original = entries[static_cast<size_t>(EntryOf(entries, line))].line;
    const LineFill fill = FillAt(doc, original, positionMs);
    // Measuring pixels takes fonts, and Qt with them: not for a view nothing is drawn on.
    if (!drawn) {
        inputs.fillEnd = SungBytes(doc.lines[original].text, fill);
        return inputs;
    }
    bool narrow = false;
    // Must be the font DrawLoadedLyric picks for this width, or fillEnd would not match the split
    // that is drawn. Positions that round to the same pixel give equal inputs.
    const win::UniqueFont font = LyricFont(LyricFontSize(area.right - area.left, &narrow));
    const win::UniqueDC measure(win::CreateCompatibleDC(nullptr));
    const win::ScopedSelect<HFONT> selected(measure.get(), font.get());
    inputs.fillEnd = SungPixels(measure.get(), doc.lines[original].text, fill);
    return inputs;
}

void SetRenderResourceFolder(std::string folder) {
    std::lock_guard lock(gFolderMutex);
    gResourceFolder = std::move(folder);
}

int RenderLyric(int line, int positionMs, HWND window, const RECT& area, HDC dc,
                const LrcDocument& doc, const ColumnGlide& glide) {
    const RenderingScope scope;
    if (!scope.first()) return 0;

    // Read from the file at each drawing. When it can't be loaded, logo is null and the picture is
    // drawn without it.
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
    // Nothing is drawn here, yet the result is 1: 0 is returned only for a call made inside
    // another drawing.
    if (!memory || !offscreen) return 1;
    win::ScopedSelect<HBITMAP> selected(memory.get(), offscreen.get());
    const win::UniqueBrush black(win::CreateSolidBrush(kBackground));
    win::FillRect(memory.get(), &area, black.get());

    if (doc.loaded) {
        if (width > kWideArea && logo) {
            DrawTransparent(memory.get(), 0, 0, logoSize.bmWidth, logoSize.bmHeight, logo.get(), 0,
                            0, true);
        }
        DrawLoadedLyric(memory.get(), line, positionMs, area, doc, strip, glide);
    } else {
        DrawProductAndStatus(memory.get(), area, doc, logo.get(), logoSize, strip);
    }
    win::BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, win::SRCCOPY);
    return 1;
}

void DrawSungLine(HDC dc, const RECT& row, const char* text, const LineFill* fill,
                  win::COLORREF restColor) {
    // The whole centred line twice, each clipped to its side of the split, so that a
    // word being sung changes colour at the exact pixel.
    SIZE whole{};
    win::GetTextExtentPoint32(dc, text, static_cast<int>(strnlen(text, kLrcTextField)), &whole);
    const int sung = fill ? SungPixels(dc, text, *fill) : 0;
    // In a row from 0 to 400, a text 100 wide starts at 150, so 70 sung pixels put the split at
    // 220. Nothing sung or everything sung moves the split to the row's edge, which leaves one
    // side empty and draws the text once.
    const int split = sung <= 0          ? row.left
                      : sung >= whole.cx ? row.right
                                         : row.left + (row.right - row.left - whole.cx) / 2 + sung;
    const struct {
        int left, right;
        win::COLORREF color;
    } sides[] = {{row.left, split, kCurrentLineColor}, {split, row.right, restColor}};
    for (const auto& side : sides) {
        if (side.right <= side.left) continue;
        // Each side needs its own saved state: a clip can only be narrowed, so the second side cut
        // from the first one's clip would be empty.
        const int saved = win::SaveDC(dc);
        win::IntersectClipRect(dc, side.left, row.top, side.right, row.bottom);
        win::SetTextColor(dc, side.color);
        RECT rect = row;
        win::DrawText(dc, text, -1, &rect, win::DT_CENTER);
        win::RestoreDC(dc, saved);
    }
}

// Combines masks by raster operations. Where the mask is white, the background is kept and the
// image is black; where it is black, the background is blanked and the image has the bitmap's
// colour. ORing the two then gives one or the other for each pixel. The work is done in memory,
// and dc is written once at the end.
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
    // White stands for transparent, so a pixel that the copy below does not reach keeps the
    // background.
    if (srcX != 0 || srcY != 0) win::PatBlt(mask.get(), 0, 0, width, height, win::WHITENESS);
    // Copying colour to a one-bit bitmap turns pixels equal to the source DC's background colour
    // white and the others black. The key is the bitmap's pixel (0, 0), even when the part drawn
    // starts elsewhere.
    const win::COLORREF oldBack = win::SetBkColor(source.get(), win::GetPixel(source.get(), 0, 0));
    win::BitBlt(mask.get(), 0, 0, width, height, source.get(), srcX, srcY, win::SRCCOPY);
    win::SetBkColor(source.get(), oldBack);

    // Holes where the bitmap is opaque, and the bitmap with black where it is not.
    win::BitBlt(back.get(), 0, 0, width, height, mask.get(), 0, 0, win::SRCAND);
    const win::UniqueDC image(win::CreateCompatibleDC(dc));
    const win::UniqueBitmap imageBits(win::CreateCompatibleBitmap(dc, width, height));
    const win::ScopedSelect<HBITMAP> imageBitmap(image.get(), imageBits.get());
    // The inverted mask is white where the bitmap is opaque, so the AND that follows keeps its
    // colours there and leaves black elsewhere, which changes nothing when ORed.
    win::BitBlt(image.get(), 0, 0, width, height, mask.get(), 0, 0, win::NOTSRCCOPY);
    win::BitBlt(image.get(), 0, 0, width, height, source.get(), srcX, srcY, win::SRCAND);

    // Shrinking by a pixel drops a row and a column instead of blending neighbours, which would
    // mix the black surround into the bitmap's edge colours.
    win::SetStretchBltMode(back.get(), win::COLORONCOLOR);
    win::StretchBlt(back.get(), 0, 0, width - 1, height - 1, image.get(), 0, 0, width, height,
                    win::SRCPAINT);
    return win::BitBlt(dc, x, y, width, height, back.get(), 0, 0, win::SRCCOPY);
}
