// Drawing the lyric: one routine draws a lyric document's state into any DC and
// rectangle, for the lyric view and for a host's drawing surface.
#pragma once

#include <string>

#include "engine/lyric/karaoke.h"
#include "engine/lyric/lrc_document.h"
#include "platform/qt/gdi.h"

// Draws doc for the current line index line into dc within area, off screen first;
// window is the window the drawing belongs to. Returns 1, or 0 at once when called
// while a drawing runs on this thread.
int RenderLyric(int line, HWND window, const RECT& area, HDC dc, const LrcDocument& doc);

// Everything RenderLyric draws from besides its area, whose change invalidates anyway:
// equal inputs draw the same picture.
struct RenderInputs {
    int line = -1;
    unsigned lyricVersion = 0;
    std::string artist, title, face, status;
    bool operator==(const RenderInputs&) const = default;
};
RenderInputs CurrentRenderInputs(int line);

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
