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

std::mutex gSurfaceMutex;
std::unordered_map<HWND, std::shared_ptr<Surface>> gSurfaces;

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
    gSurfaces.try_emplace(hwnd, std::make_shared<Surface>());
    return TRUE;
}

void DetachWindowSurface(HWND hwnd) {
    std::lock_guard lock(gSurfaceMutex);
    gSurfaces.erase(hwnd);
}

HDC GetDC(HWND hwnd) {
    std::shared_ptr<Surface> surface = FindSurface(hwnd);
    RECT client{};
    if (!surface || !GetClientRect(hwnd, &client)) return nullptr;
    const QSize size(client.right - client.left, client.bottom - client.top);
    if (size.isEmpty()) return nullptr;
    if (surface->image.size() != size) {
        surface->image = QImage(size, QImage::Format_RGB32);
        surface->image.fill(Qt::black);
    }
    HDC dc = CreateDCForImage(&surface->image);
    dc->surface = std::move(surface);
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    return DeleteDC(dc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    ValidateRect(hwnd, nullptr);
    paint->hdc = GetDC(hwnd);
    if (!paint->hdc) return nullptr;
    GetClientRect(hwnd, &paint->rcPaint);
    paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}

QImage WindowSurfaceImage(HWND hwnd) {
    std::shared_ptr<Surface> surface = FindSurface(hwnd);
    // A deep copy: the surface goes on being painted after this returns.
    return surface ? surface->image.copy() : QImage();
}

}  // namespace win
