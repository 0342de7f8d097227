// Drawing the lyric: one routine draws a lyric document's state into any DC and
// rectangle, for the lyric view and for a host's drawing surface.
#pragma once

#include <string>

#include "engine/lyric/karaoke.h"
#include "engine/lyric/lrc_document.h"
#include "platform/qt/gdi.h"

// Where the column of entries stands while it glides to the current entry: at the
// (fractional) entry position at; not gliding, it stands at the current entry.
struct ColumnGlide {
    bool gliding = false;
    double at = 0;
    bool operator==(const ColumnGlide&) const = default;
};

// A glide takes this long; a column further away than kGlideMaxEntries entries starts
// that far away, so that a seek does not scroll through the whole lyric.
inline constexpr unsigned kGlideMs = 280;
inline constexpr int kGlideMaxEntries = 3;

// Times the glides of one presentation's column: with the smooth display on, a glide
// starts wherever the column stands when the current line moves to another entry.
class GlideClock {
  public:
    // line is current at nowMs (win::GetTickCount) in the lyric doc of that version.
    void Follow(const LrcDocument& doc, unsigned version, int line, DWORD nowMs);
    ColumnGlide At(DWORD nowMs) const;

  private:
    bool known_ = false;
    unsigned version_ = 0;
    int entry_ = -1;
    bool gliding_ = false;
    double from_ = 0;
    DWORD startMs_ = 0;
};

// The lyric's colours wherever it is drawn: the current line red, the others green.
inline constexpr win::COLORREF kCurrentLineColor = win::RGB(255, 0, 0);
inline constexpr win::COLORREF kLineColor = win::RGB(0, 255, 0);

// Draws doc for the current line index line at the play position positionMs (-1:
// unknown) into dc within area, off screen first; window is the window the drawing
// belongs to. The column stands where glide says. Returns 1, or 0 at once when called
// while a drawing runs on this thread.
int RenderLyric(int line, int positionMs, HWND window, const RECT& area, HDC dc,
                const LrcDocument& doc, const ColumnGlide& glide = {});

// Everything RenderLyric draws from besides its area, whose change invalidates anyway:
// equal inputs draw the same picture.
struct RenderInputs {
    int line = -1;
    unsigned lyricVersion = 0;
    std::string artist, title, face, status;
    int smoothDisplay = 0;
    int showTranslation = 0;
    // With the smooth display on: where the current line's fill ends, its pixel, or
    // in a view nothing is drawn on (the terminal's), its byte.
    int fillEnd = -1;
    ColumnGlide glide;
    bool operator==(const RenderInputs&) const = default;
};
RenderInputs CurrentRenderInputs(int line, int positionMs, const RECT& area,
                                 const ColumnGlide& glide, bool drawn);

// The font face the lyric is drawn in: the setting's, cut as the lyric window cuts it.
std::string LyricFontFace();
// The height of one row of text in the DC's font.
int RowHeightOf(HDC dc);

// Draws text as one row centred in row with the DC's font: what fill has sung in the
// current line's colour and the rest in restColor; all of it in restColor when fill
// is null.
void DrawSungLine(HDC dc, const RECT& row, const char* text, const LineFill* fill,
                  win::COLORREF restColor);

// Draws the bitmap's part at (srcX, srcY) at (x, y). Masked, the colour of the bitmap's
// top-left pixel is transparent and the rest is drawn one pixel narrower and lower.
BOOL DrawTransparent(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int srcX,
                     int srcY, bool masked);

// The folder the logo is read from: the engine's own unless set (tests, benchmarks).
void SetRenderResourceFolder(std::string folder);

// Marks a drawing in progress on this thread for as long as it lives; RenderLyric
// holds one, so a repaint asked for from inside a drawing draws nothing.
class RenderingScope {
  public:
    RenderingScope();
    ~RenderingScope();
    RenderingScope(const RenderingScope&) = delete;
    RenderingScope& operator=(const RenderingScope&) = delete;
    // False when another scope was already open on this thread.
    bool first() const { return first_; }

  private:
    bool first_;
};
