// Device contexts, bitmaps, brushes, fills and blits.
#include <QPaintDevice>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/gdi_qt.h"

using win::COLORREF;

// Drawing calls reach pixels through a DC: Painter() opens a QPainter on the DC's image at first
// use or hands back the caller's painter, and fills and blits set a composition mode on it, draw,
// and put the old mode back. Selecting another bitmap or deleting the DC closes the DC's own
// painter first, because a QPainter must not outlive the image under it. Bitmaps and fonts count
// their selections, and DeleteObject refuses them while the count is above zero. Monochrome
// bitmaps are stored as RGB32 like colour ones and differ by a flag, so blits between the two
// kinds convert pixels.
QPainter* HDC__::Painter() {
    if (external) return external;
    if (own) return own.get();
    if (!target || target->isNull()) return nullptr;
    own = std::make_unique<QPainter>(target);
    if (!own->isActive()) return nullptr;
    if (clip) own->setClipRect(*clip);
    return own.get();
}

// Rebuilds the clip from the base each time, because intersecting with the painter's present clip
// could only shrink it, and RestoreDC may have to widen it.
void HDC__::ApplyClip() {
    QPainter* p = external ? external : own.get();
    if (!p) return;  // a painter begun later takes the clip then
    if (baseClipping) {
        p->setClipRegion(baseClip);
    } else {
        // With clipping off, Qt takes the IntersectClip below as a plain replacement.
        p->setClipping(false);
    }
    if (clip) p->setClipRect(*clip, Qt::IntersectClip);
}

// The device type is checked before the cast, since a caller's painter may draw on something that
// is not a QImage.
const QImage* HDC__::Pixels() const {
    if (!external) return target;
    QPaintDevice* device = external->device();
    return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device)
                                                           : nullptr;
}

namespace win {
namespace detail {

// COLORREF keeps red in the low byte and QRgb keeps it in the third: 0x000000FF becomes
// 0xFFFF0000, with alpha opaque.
QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromQRgb(QRgb rgb) {
    return RGB(static_cast<BYTE>(qRed(rgb)), static_cast<BYTE>(qGreen(rgb)),
               static_cast<BYTE>(qBlue(rgb)));
}

}  // namespace detail

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

std::unique_ptr<HBITMAP__> NewBitmap(int width, int height, bool mono) {
    auto bitmap = std::make_unique<HBITMAP__>();
    bitmap->image = QImage(width, height, QImage::Format_RGB32);
    bitmap->image.fill(kBlack);
    bitmap->mono = mono;
    return bitmap;
}

// A monochrome target keeps black or white: the nearer of the two.
QColor DrawingColor(const HDC__* dc, COLORREF color) {
    if (!dc->Mono()) return detail::ToQColor(color);
    // The weights add up to 1000, so the threshold is 128 scaled alike: pure red gives 76245 and
    // turns black, pure green gives 149685 and turns white.
    const int light = GetRValue(color) * 299 + GetGValue(color) * 587 + GetBValue(color) * 114;
    return light >= 128 * 1000 ? QColor(kWhite) : QColor(kBlack);
}

// Converts between monochrome and colour by the rules of BitBlt (see gdi.h).
QImage ConvertForTarget(const QImage& part, const HDC__* src, const HDC__* dest) {
    if (src->Mono() == dest->Mono()) return part;
    // A caller's image may have another format; RGB32 guarantees one QRgb per pixel for the scan
    // line cast.
    QImage out = part.convertToFormat(QImage::Format_RGB32);
    const QRgb transparent = detail::ToQColor(src->bkColor).rgb();
    const QRgb fore = detail::ToQColor(dest->textColor).rgb();
    const QRgb back = detail::ToQColor(dest->bkColor).rgb();
    const int width = out.width(), height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (dest->Mono()) {
                // The OR sets the alpha byte, which the colours compared with also have set;
                // without it equal colours could differ.
                line[x] = (line[x] | kBlack) == transparent ? kWhite : kBlack;
            } else {
                line[x] = (line[x] | kBlack) == kWhite ? back : fore;
            }
        }
    }
    return out;
}

// Writes *mode only when it returns true. BLACKNESS and WHITENESS need no source and fail here;
// PatBlt takes them.
bool CompositionOf(DWORD rop, QPainter::CompositionMode* mode) {
    switch (rop) {
        case SRCCOPY:
            *mode = QPainter::CompositionMode_Source;
            return true;
        case SRCPAINT:
            *mode = QPainter::RasterOp_SourceOrDestination;
            return true;
        case SRCAND:
            *mode = QPainter::RasterOp_SourceAndDestination;
            return true;
        case SRCINVERT:
            *mode = QPainter::RasterOp_SourceXorDestination;
            return true;
        case NOTSRCCOPY:
            *mode = QPainter::RasterOp_NotSource;
            return true;
        default:
            return false;
    }
}

// Drops one hold on the object and clears the caller's pointer; it never frees the object.
template <typename Object>
void Deselect(Object*& selected) {
    if (selected) --selected->selections;
    selected = nullptr;
}

}  // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<HBRUSH__>();
    brush->color = color;
    return brush.release();
}

// Initial pixel data is refused, so bits must be null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0 || bits) return nullptr;
    return NewBitmap(width, height, planes * bitsPerPixel == 1).release();
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (!dc || width <= 0 || height <= 0) return nullptr;
    return NewBitmap(width, height, dc->Mono()).release();
}

HBITMAP LoadBitmapFile(const char* path) {
    if (!path) return nullptr;
    QImage image(QString::fromUtf8(path));
    if (image.isNull()) return nullptr;
    auto bitmap = std::make_unique<HBITMAP__>();
    bitmap->image = image.convertToFormat(QImage::Format_RGB32);
    return bitmap.release();
}

int GetObject(HBITMAP bitmap, int size, BITMAP* out) {
    if (!bitmap || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
    // A monochrome row is reported as one bit per pixel rounded up to 16 bits: width 17 gives 4
    // bytes, against 68 in colour. That is not how the QImage stores it, and bmBits stays null.
    const int width = bitmap->image.width();
    *out = BITMAP{0,
                  width,
                  bitmap->image.height(),
                  bitmap->mono ? (width + 15) / 16 * 2 : width * 4,
                  1,
                  static_cast<WORD>(bitmap->mono ? 1 : 32),
                  nullptr};
    return sizeof(BITMAP);
}

BOOL DeleteObject(HBRUSH brush) {
    std::unique_ptr<HBRUSH__> owned(brush);
    return brush != nullptr;
}

// The stock flag protects a memory DC's first bitmap, which the DC owns and frees itself.
BOOL DeleteObject(HBITMAP bitmap) {
    if (!bitmap || bitmap->stock || bitmap->selections > 0) return FALSE;
    std::unique_ptr<HBITMAP__> owned(bitmap);
    return TRUE;
}

BOOL DeleteObject(HFONT font) {
    if (!font || font->stock || font->selections > 0) return FALSE;
    std::unique_ptr<HFONT__> owned(font);
    return TRUE;
}

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<HDC__>();
    // Must be set before the bitmap is selected, since SelectObject refuses a bitmap for any other
    // DC.
    dc->memory = true;
    dc->firstBitmap = NewBitmap(1, 1, true);
    dc->firstBitmap->stock = true;
    SelectObject(dc.get(), dc->firstBitmap.get());
    SelectObject(dc.get(), detail::StockFont());
    return dc.release();
}

// The image is borrowed and must outlive the DC. Without the memory flag the DC counts as colour
// and takes no bitmap.
HDC CreateDCForImage(QImage* image) {
    if (!image) return nullptr;
    auto dc = std::make_unique<HDC__>();
    dc->target = image;
    SelectObject(dc.get(), detail::StockFont());
    return dc.release();
}

// The painter is borrowed. Its clip is recorded once, here, so a clip the caller sets on it later
// is replaced at the next ApplyClip.
HDC CreateDCForPainter(QPainter* painter) {
    if (!painter || !painter->isActive()) return nullptr;
    auto dc = std::make_unique<HDC__>();
    dc->external = painter;
    dc->baseClipping = painter->hasClipping();
    if (dc->baseClipping) dc->baseClip = painter->clipRegion();
    SelectObject(dc.get(), detail::StockFont());
    return dc.release();
}

BOOL DeleteDC(HDC dc) {
    if (!dc) return FALSE;
    std::unique_ptr<HDC__> owned(dc);
    // A caller's painter goes on drawing with its own clip.
    owned->clip.reset();
    owned->ApplyClip();
    // Members are destroyed in reverse order of declaration, which would end the painter after
    // firstBitmap and surface; closing it here keeps its image alive until it has finished.
    owned->ClosePainter();
    Deselect(owned->bitmap);
    Deselect(owned->font);
    for (HDC__::Saved& saved : owned->saved) Deselect(saved.font);
    return TRUE;
}

// The painter is closed while the old image is still the target; the next Painter() call begins on
// the new one and takes the DC's clip. Reselecting the same bitmap leaves its count unchanged.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    if (!dc || !bitmap || !dc->memory) return nullptr;
    HBITMAP old = dc->bitmap;
    dc->ClosePainter();
    Deselect(dc->bitmap);
    dc->bitmap = bitmap;
    ++bitmap->selections;
    dc->target = &bitmap->image;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->textColor, color);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->bkColor, color);
}

int SetBkMode(HDC dc, int mode) {
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->bkMode, mode);
}

int SetStretchBltMode(HDC dc, int mode) {
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(dc->stretchMode, mode);
}

// An empty or inverted rectangle leaves an empty clip. A clip of (0,0)-(100,50) cut with
// (80,40)-(200,90) leaves (80,40)-(100,50), a SIMPLEREGION. The result ignores any clip the
// caller's painter brought along.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc) return RGN_ERROR;
    const QRect rect =
        right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
    dc->clip = dc->clip ? dc->clip->intersected(rect) : rect;
    dc->ApplyClip();
    return dc->clip->isEmpty() ? NULLREGION : SIMPLEREGION;
}

// The selected bitmap is not part of the state, so RestoreDC leaves it as it is.
int SaveDC(HDC dc) {
    if (!dc) return 0;
    if (dc->font) ++dc->font->selections;  // a saved font stays selected
    dc->saved.push_back(
        {dc->textColor, dc->bkColor, dc->bkMode, dc->stretchMode, dc->font, dc->clip});
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
    if (!dc) return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    // At depth 3, level -1 becomes 3 and -3 becomes 1, while -4 becomes 0 and is rejected below.
    if (level < 0) level += depth + 1;
    if (level < 1 || level > depth) return FALSE;
    // Copied, because the resize below removes the restored entry together with those above it.
    HDC__::Saved state = dc->saved[static_cast<size_t>(level - 1)];
    for (int k = depth; k > level; --k) Deselect(dc->saved[static_cast<size_t>(k - 1)].font);
    dc->saved.resize(static_cast<size_t>(level - 1));
    dc->textColor = state.textColor;
    dc->bkColor = state.bkColor;
    dc->bkMode = state.bkMode;
    dc->stretchMode = state.stretchMode;
    if (state.font) {
        SelectObject(dc, state.font);
        --state.font->selections;  // the save's hold passes to the selection
    }
    dc->clip = state.clip;
    dc->ApplyClip();
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush) return 0;
    QPainter* p = dc->Painter();
    if (!p) return 0;
    const QPainter::CompositionMode old = p->compositionMode();
    // Source mode overwrites the pixels whatever mode the painter was left in.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // RECT excludes its right and bottom edges while QRect's corner points are inclusive: 0 to 10
    // fills columns 0 to 9.
    p->fillRect(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)),
                DrawingColor(dc, brush->color));
    p->setCompositionMode(old);
    return 1;
}

// The coordinates index the image directly, so a transform on a caller's painter plays no part.
COLORREF GetPixel(HDC dc, int x, int y) {
    const QImage* pixels = dc ? dc->Pixels() : nullptr;
    if (!pixels || !pixels->valid(x, y)) return CLR_INVALID;
    return detail::FromQRgb(pixels->pixel(x, y));
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (rop != BLACKNESS && rop != WHITENESS) return FALSE;
    UniqueBrush brush(CreateSolidBrush(rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255)));
    const RECT rect{x, y, x + width, y + height};
    return FillRect(dc, &rect, brush.get()) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop) {
    QPainter::CompositionMode mode;
    if (!dest || !src || !CompositionOf(rop, &mode)) return FALSE;
    // Negative sizes fail, so no blit mirrors its source.
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    const QImage* pixels = src->Pixels();
    QPainter* p = dest->Painter();
    if (!pixels || !p) return FALSE;
    const QRect target(x, y, width, height);
    const QRect source(srcX, srcY, srcWidth, srcHeight);
    const QPainter::CompositionMode old = p->compositionMode();
    p->setCompositionMode(mode);
    // Without smooth transformation QPainter samples the nearest pixel, as COLORONCOLOR.
    if (src->Mono() == dest->Mono()) {
        p->drawImage(target, *pixels, source);
    } else {
        // Only the source part is copied and converted, at its own size; scaling comes afterwards.
        p->drawImage(target, ConvertForTarget(pixels->copy(source), src, dest));
    }
    p->setCompositionMode(old);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

}  // namespace win
