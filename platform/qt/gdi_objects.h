// What the handles of gdi.h point at. Inside platform/qt only.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>
#include <vector>

#include "platform/qt/gdi.h"

namespace win::detail {

// A window's pixels while a presentation shows it (see AttachWindowSurface).
struct Surface {
    QImage image;
};

}  // namespace win::detail

struct HBITMAP__ {
    QImage image;  // RGB32; a monochrome bitmap holds only black and white
    bool mono = false;
    bool stock = false;  // a memory DC's first bitmap, never deleted by callers
    int selections = 0;
};

struct HFONT__ {
    QFont font;
    bool stock = false;
    int selections = 0;
};

struct HBRUSH__ {
    win::COLORREF color = 0;
};

struct HDC__ {
    // Where drawing goes: target through a painter of our own, or a caller's painter.
    QImage* target = nullptr;
    QPainter* external = nullptr;
    std::unique_ptr<QPainter> own;
    // A memory DC draws on the bitmap selected into it; its first one is its own.
    bool memory = false;
    HBITMAP bitmap = nullptr;
    std::unique_ptr<HBITMAP__> firstBitmap;
    HFONT font = nullptr;
    // Keeps a window's surface alive while the DC draws on it.
    std::shared_ptr<win::detail::Surface> surface;
    win::COLORREF textColor = 0;
    win::COLORREF bkColor = 0xFFFFFF;
    int bkMode = win::OPAQUE;
    int stretchMode = win::BLACKONWHITE;
    // IntersectClipRect's rectangle, in the painter's coordinates; none: no clip of ours.
    std::optional<QRect> clip;
    // A caller's painter may clip already; ours comes on top of that.
    bool baseClipping = false;
    QRegion baseClip;
    struct Saved {
        win::COLORREF textColor, bkColor;
        int bkMode, stretchMode;
        HFONT font;
        std::optional<QRect> clip;
    };
    std::vector<Saved> saved;  // SaveDC's stack

    bool Mono() const { return memory && bitmap && bitmap->mono; }
    // The painter, begun on first use; null when there is nothing to draw on.
    QPainter* Painter();
    // Gives the painter in use the clip of the DC.
    void ApplyClip();
    // Ends our own painter, before the target changes or the DC goes.
    void ClosePainter() { own.reset(); }
    // The pixels blits read; null for a painter on something other than an image.
    const QImage* Pixels() const;
};

namespace win::detail {

// The process's default font, selected into every new DC.
HFONT StockFont();
QColor ToQColor(COLORREF color);
COLORREF FromQRgb(QRgb rgb);

}  // namespace win::detail
