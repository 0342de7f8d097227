// The device-context calls of gdi.h as one table that velogdi.so hands out by a plain C
// name, so that a module can forward its calls to them and load velogdi.so, and Qt
// with it, only once something is drawn (platform/qt/gdi_on_use.cpp).
#pragma once

#include "platform/qt/gdi.h"

// X(field, result, name, params, args): one function of gdi.h; the field tells the
// overloads of a name apart.
#define VELO_GDI_FUNCTIONS(X)                                                                    \
    X(CreateFont, HFONT, CreateFont,                                                             \
      (int height, int width, int escapement, int orientation, int weight, DWORD italic,         \
       DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, \
       DWORD quality, DWORD pitchAndFamily, const char* face),                                   \
      (height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,    \
       outPrecision, clipPrecision, quality, pitchAndFamily, face))                              \
    X(CreateSolidBrush, HBRUSH, CreateSolidBrush, (COLORREF color), (color))                     \
    X(CreateBitmap, HBITMAP, CreateBitmap,                                                       \
      (int width, int height, UINT planes, UINT bitsPerPixel, const void* bits),                 \
      (width, height, planes, bitsPerPixel, bits))                                               \
    X(CreateCompatibleBitmap, HBITMAP, CreateCompatibleBitmap, (HDC dc, int width, int height),  \
      (dc, width, height))                                                                       \
    X(LoadBitmapFile, HBITMAP, LoadBitmapFile, (const char* path), (path))                       \
    X(GetObject, int, GetObject, (HBITMAP bitmap, int size, BITMAP* out), (bitmap, size, out))   \
    X(DeleteFont, BOOL, DeleteObject, (HFONT font), (font))                                      \
    X(DeleteBrush, BOOL, DeleteObject, (HBRUSH brush), (brush))                                  \
    X(DeleteBitmap, BOOL, DeleteObject, (HBITMAP bitmap), (bitmap))                              \
    X(CreateCompatibleDC, HDC, CreateCompatibleDC, (HDC dc), (dc))                               \
    X(DeleteDC, BOOL, DeleteDC, (HDC dc), (dc))                                                  \
    X(SelectFont, HFONT, SelectObject, (HDC dc, HFONT font), (dc, font))                         \
    X(SelectBitmap, HBITMAP, SelectObject, (HDC dc, HBITMAP bitmap), (dc, bitmap))               \
    X(SetTextColor, COLORREF, SetTextColor, (HDC dc, COLORREF color), (dc, color))               \
    X(SetBkColor, COLORREF, SetBkColor, (HDC dc, COLORREF color), (dc, color))                   \
    X(SetBkMode, int, SetBkMode, (HDC dc, int mode), (dc, mode))                                 \
    X(SetStretchBltMode, int, SetStretchBltMode, (HDC dc, int mode), (dc, mode))                 \
    X(IntersectClipRect, int, IntersectClipRect,                                                 \
      (HDC dc, int left, int top, int right, int bottom), (dc, left, top, right, bottom))        \
    X(SaveDC, int, SaveDC, (HDC dc), (dc))                                                       \
    X(RestoreDC, BOOL, RestoreDC, (HDC dc, int level), (dc, level))                              \
    X(DrawText, int, DrawText, (HDC dc, const char* text, int length, RECT* rect, UINT format),  \
      (dc, text, length, rect, format))                                                          \
    X(GetTextExtentPoint32, BOOL, GetTextExtentPoint32,                                          \
      (HDC dc, const char* text, int length, SIZE* size), (dc, text, length, size))              \
    X(FillRect, int, FillRect, (HDC dc, const RECT* rect, HBRUSH brush), (dc, rect, brush))      \
    X(GetPixel, COLORREF, GetPixel, (HDC dc, int x, int y), (dc, x, y))                          \
    X(BitBlt, BOOL, BitBlt,                                                                      \
      (HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop),   \
      (dest, x, y, width, height, src, srcX, srcY, rop))                                         \
    X(StretchBlt, BOOL, StretchBlt,                                                              \
      (HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, \
       int srcHeight, DWORD rop),                                                                \
      (dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop))                    \
    X(PatBlt, BOOL, PatBlt, (HDC dc, int x, int y, int width, int height, DWORD rop),            \
      (dc, x, y, width, height, rop))                                                            \
    X(EnumFontFamilies, std::vector<FontFamily>, EnumFontFamilies, (), ())

// The calls about windows' surfaces, which only velogdi.so gives.
#define VELO_GDI_WINDOW_FUNCTIONS(X)                                                \
    X(HasWindowSurface, BOOL, HasWindowSurface, (HWND hwnd), (hwnd))                \
    X(AttachWindowSurface, BOOL, AttachWindowSurface, (HWND hwnd), (hwnd))          \
    X(DetachWindowSurface, void, DetachWindowSurface, (HWND hwnd), (hwnd))          \
    X(GetDC, HDC, GetDC, (HWND hwnd), (hwnd))                                       \
    X(ReleaseDC, int, ReleaseDC, (HWND hwnd, HDC dc), (hwnd, dc))                   \
    X(BeginPaint, HDC, BeginPaint, (HWND hwnd, PAINTSTRUCT * paint), (hwnd, paint)) \
    X(EndPaint, BOOL, EndPaint, (HWND hwnd, const PAINTSTRUCT* paint), (hwnd, paint))

namespace win {

// Turns the calls of gdi.h into a struct of function pointers, one field per macro row, so that a
// module can draw through a table it finds by name instead of linking to the functions. The rows
// are expanded here to declare the fields and again in velogdi_functions() to fill them with
// addresses, which keeps each address in the slot of its field. Both expansions put the
// device-context rows before the window rows, and that order has to stay the same in the two
// places. A caller fetches the table once and then calls through its fields.
struct GdiFunctions {
// Uses only three parts of a row: DeleteBrush, with result BOOL and parameters (HBRUSH brush),
// becomes BOOL(*DeleteBrush)(HBRUSH brush). The name is for code that takes the function's
// address, and args for code that forwards a call. The parentheses around params keep its commas
// from splitting it into several macro arguments. DeleteFont, DeleteBrush and DeleteBitmap need
// separate field names because data members can't be overloaded as DeleteObject is.
#define VELO_GDI_FIELD(field, result, name, params, args) result(*field) params;
    // A row's position fixes its field's offset, so a row added, removed or moved shifts the
    // fields after it; one more row in this first list moves all the window functions by a slot.
    // The struct carries no size or version to compare, so the library that fills the table and
    // the modules that read it must be built from the same rows. They also need the same C++
    // library, since EnumFontFamilies passes a std::vector across.
    VELO_GDI_FUNCTIONS(VELO_GDI_FIELD)
    VELO_GDI_WINDOW_FUNCTIONS(VELO_GDI_FIELD)
#undef VELO_GDI_FIELD
};

}  // namespace win

// The name velogdi.so hands its table out by.
#define VELO_GDI_FUNCTIONS_SYMBOL "velogdi_functions"
// C linkage keeps the symbol unmangled, so it equals the string in VELO_GDI_FUNCTIONS_SYMBOL; the
// compiler doesn't tie the two together, and a rename must change both. The result points to a
// static table: it is never null, is not the caller's to free, and holds good only while the
// library stays loaded.
extern "C" const win::GdiFunctions* velogdi_functions();
