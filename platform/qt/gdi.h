// Device contexts as the suite's drawing code knows them: fonts, text, fills and
// bitmap blits with raster operations, drawn by QPainter on QImages behind opaque
// handles, so that code calling them includes no Qt. Every call belongs to one
// thread at a time, as GDI objects did; handles are freed with their Delete call or
// held by the owning pointers at the end of this header.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win/types.h"

namespace win {

typedef DWORD COLORREF;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// CreateFont parameters.
enum : int { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
enum : DWORD { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134 };
enum : DWORD {
    DEFAULT_PITCH = 0,
    FIXED_PITCH = 1,
    VARIABLE_PITCH = 2,
    FF_DONTCARE = 0x00,
    FF_ROMAN = 0x10,
    FF_SWISS = 0x20,
    FF_MODERN = 0x30,
    FF_SCRIPT = 0x40,
    FF_DECORATIVE = 0x50,
};

// DrawText format flags. DT_VCENTER and DT_BOTTOM take effect with DT_SINGLELINE only.
enum : UINT {
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_NOCLIP = 0x0100,
};

// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// Raster operations of BitBlt and StretchBlt.
enum : DWORD {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    NOTSRCCOPY = 0x00330008,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};

// Stretch modes; every mode samples the nearest pixel here, as COLORONCOLOR does.
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Height below zero: the character height in pixels; above: the cell height. A face
// that is not installed is drawn in an installed face with Chinese glyphs.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face);
HBRUSH CreateSolidBrush(COLORREF color);
// Black at first. One bit per pixel makes a monochrome bitmap; any other depth a colour one.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Colour, unless dc is a memory DC still holding its first, monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// An image file (PNG, BMP) as a colour bitmap; null when it cannot be read.
HBITMAP LoadBitmapFile(const char* path);
// Fills *out with a bitmap's size and depth; returns the bytes filled, 0 on failure.
int GetObject(HBITMAP bitmap, int size, BITMAP* out);
// An object still selected into a DC stays until it is deselected; FALSE then.
BOOL DeleteObject(HFONT font);
BOOL DeleteObject(HBRUSH brush);
BOOL DeleteObject(HBITMAP bitmap);

// A memory DC holding a 1 x 1 monochrome bitmap; dc may be null.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the object selected before; null on failure.
HFONT SelectObject(HDC dc, HFONT font);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);

// Each returns the previous value.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
int SetStretchBltMode(HDC dc, int mode);

// What IntersectClipRect returns: the kind of clip region left.
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2 };
// Confines every later drawing on dc to rect as well as to the clip already set.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// Keeps the DC's clip, font, colours and modes on a stack; returns the new depth, 0
// on failure. RestoreDC takes back the state saved at depth level (below 0: that
// many saves ago) and drops the saves above it.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int level);

// UTF-8 text; length -1 for a zero-terminated string. Lines break at "\n" unless
// DT_SINGLELINE; DT_WORDBREAK also breaks within the width (anywhere in a word that
// does not fit). Output is clipped to rect unless DT_NOCLIP. Returns the text's height.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF GetPixel(HDC dc, int x, int y);

// Colour to monochrome: pixels of the source DC's background colour become white, the
// rest black. Monochrome to colour: white becomes the target's background colour,
// black its text colour.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// An installed font family, as the font database lists it.
struct FontFamily {
    std::string face;
    bool scalable;  // outlines, so any size draws sharp
    bool latin;     // writes Latin
    bool chinese;   // writes Simplified or Traditional Chinese
};
// Every installed family in the font database's order; empty when Qt can't draw text.
std::vector<FontFamily> EnumFontFamilies();

// A window has pixels only while a presentation gives it a surface: the back end
// that shows it, or a snapshot. The surface follows the window's client size.
BOOL AttachWindowSurface(HWND hwnd);
void DetachWindowSurface(HWND hwnd);
// Whether the window has a surface now, so that painting it draws anything.
BOOL HasWindowSurface(HWND hwnd);
// A DC over the window's surface; null when it has none.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// Validates the window; when it has a surface, erases it (WM_ERASEBKGND with the DC,
// since every invalidation here asks for an erase) and returns the DC, else null.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

namespace detail {
struct DCDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
template <typename Handle>
struct ObjectDeleter {
    void operator()(Handle h) const { DeleteObject(h); }
};
}  // namespace detail

using UniqueDC = std::unique_ptr<std::remove_pointer_t<HDC>, detail::DCDeleter>;
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, detail::ObjectDeleter<HFONT>>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, detail::ObjectDeleter<HBRUSH>>;
using UniqueBitmap =
    std::unique_ptr<std::remove_pointer_t<HBITMAP>, detail::ObjectDeleter<HBITMAP>>;

// Selects an object for a scope and puts the one it replaced back at the end.
template <typename Handle>
class ScopedSelect {
  public:
    ScopedSelect(HDC dc, Handle object)
        : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect() {
        if (old_) SelectObject(dc_, old_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

  private:
    HDC dc_;
    Handle old_;
};

}  // namespace win
