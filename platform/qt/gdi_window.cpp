// Windows' surfaces and their DCs: painting a window draws on its surface.
#include <QImage>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace win {
namespace {

using detail::Surface;

// Keeps an image for each window that was given a surface, and hands out DCs that draw on it.
// GetDC() finds the surface, fits its image to the client area and ties the DC to it; BeginPaint()
// and EndPaint() wrap that for a paint message, and WindowSurfaceImage() copies the result out.
// The mutex guards the map, not the pixels.
std::mutex gSurfaceMutex;
std::unordered_map<HWND, std::shared_ptr<Surface>> gSurfaces;

// Returns a shared owner, so the surface outlives a detach on another thread and callers go on
// without holding the lock.
std::shared_ptr<Surface> FindSurface(HWND hwnd) {
    std::lock_guard lock(gSurfaceMutex);
    auto found = gSurfaces.find(hwnd);
    return found == gSurfaces.end() ? nullptr : found->second;
}

}  // namespace

BOOL AttachWindowSurface(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    std::lock_guard lock(gSurfaceMutex);
    // Windows that went without a detach leave their surfaces behind; drop them here.
    std::erase_if(gSurfaces, [](const auto& entry) { return !IsWindow(entry.first); });
    // A window that already has a surface keeps it, pixels included.
    gSurfaces.try_emplace(hwnd, std::make_shared<Surface>());
    return TRUE;
}

void DetachWindowSurface(HWND hwnd) {
    std::lock_guard lock(gSurfaceMutex);
    gSurfaces.erase(hwnd);
}

BOOL HasWindowSurface(HWND hwnd) {
    return FindSurface(hwnd) != nullptr;
}

HDC GetDC(HWND hwnd) {
    std::shared_ptr<Surface> surface = FindSurface(hwnd);
    RECT client{};
    if (!surface || !GetClientRect(hwnd, &client)) return nullptr;
    const QSize size(client.right - client.left, client.bottom - client.top);
    // A client area without width or height gets no DC, so callers must expect null even for a
    // window with a surface.
    if (size.isEmpty()) return nullptr;
    // A change of size starts over with a black image; the old pixels are not carried across.
    if (surface->image.size() != size) {
        surface->image = QImage(size, QImage::Format_RGB32);
        surface->image.fill(Qt::black);
    }
    HDC dc = CreateDCForImage(&surface->image);
    // The DC shares ownership, so the image it draws on stays alive until the DC is gone, even
    // after a detach.
    dc->surface = std::move(surface);
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    return DeleteDC(dc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    // Done before the DC is asked for, so a window that gets none is still validated and is not
    // asked to paint again and again.
    ValidateRect(hwnd, nullptr);
    paint->hdc = GetDC(hwnd);
    if (!paint->hdc) return nullptr;
    GetClientRect(hwnd, &paint->rcPaint);
    // A handler that returns nonzero has erased the background; zero leaves that to the painter,
    // which fErase tells it.
    paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}

QImage WindowSurfaceImage(HWND hwnd) {
    std::shared_ptr<Surface> surface = FindSurface(hwnd);
    if (!surface) return QImage();
    COLORREF key = 0;
    BYTE alpha = 255;
    DWORD flags = 0;
    // A deep copy: the surface goes on being painted after this returns.
    if (!GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags) ||
        !(flags & (LWA_COLORKEY | LWA_ALPHA))) {
        return surface->image.copy();
    }
    // A layered window is shown over what lies below: its key's pixels as holes.
    QImage image = surface->image.convertToFormat(QImage::Format_ARGB32);
    // qRgb() sets alpha to 255, which is why each pixel is made opaque before it is compared with
    // the key.
    const QRgb hole = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    const bool keyed = (flags & LWA_COLORKEY) != 0;
    const int opacity = (flags & LWA_ALPHA) ? alpha : 255;
    for (int y = 0; y < image.height(); ++y) {
        // The non-const scanLine() detaches the image, so these writes do not reach the surface.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb opaque = row[x] | 0xFF000000u;
            if (keyed && opaque == hole) {
                row[x] = 0;
            } else {
                // ARGB32 is not premultiplied, so the colours stay as they are: at alpha 128,
                // 0xFF204060 becomes 0x80204060.
                row[x] = qRgba(qRed(opaque), qGreen(opaque), qBlue(opaque), opacity);
            }
        }
    }
    return image;
}

}  // namespace win
