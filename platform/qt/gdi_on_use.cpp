// The calls of gdi.h for a module that does not depend on velogdi.so at load time: each
// forwards to velogdi.so's own, loading it (and Qt) at the first call, so a run that
// never draws never pays for Qt. Built into such a module, never into velogdi.so.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/gdi_functions.h"
#include "platform/win/load_on_use.h"
#include "platform/win/window.h"

namespace win {

namespace {

constexpr const char* kGdi = "velogdi.so";

const GdiFunctions& Gdi() {
    static const GdiFunctions* const table = [] {
        const std::string path = OwnLibraryPath(kGdi);
        // A drawing call has no way on without its library.
        if (!LoadOnUse(path.c_str())) {
            fprintf(stderr, "%s could not be loaded, and something must be drawn\n", kGdi);
            abort();
        }
        using Table = const GdiFunctions* (*)();
        return reinterpret_cast<Table>(FunctionOnUse(path.c_str(), VELO_GDI_FUNCTIONS_SYMBOL))();
    }();
    return *table;
}

// Only velogdi.so gives windows surfaces, so until something loads it no window has
// one, and a window's paint needs no Qt: the terminal view's runs never load it.
bool GdiLoaded() {
    static std::atomic<bool> loaded{false};
    if (!loaded.load(std::memory_order_acquire) && IsLoaded(kGdi)) {
        loaded.store(true, std::memory_order_release);
    }
    return loaded.load(std::memory_order_acquire);
}

}  // namespace

#define VELO_GDI_FORWARD(field, result, name, params, args) \
    result name params {                                    \
        return Gdi().field args;                            \
    }
VELO_GDI_FUNCTIONS(VELO_GDI_FORWARD)
#undef VELO_GDI_FORWARD

BOOL AttachWindowSurface(HWND hwnd) {
    return Gdi().AttachWindowSurface(hwnd);
}

void DetachWindowSurface(HWND hwnd) {
    if (GdiLoaded()) Gdi().DetachWindowSurface(hwnd);
}

BOOL HasWindowSurface(HWND hwnd) {
    return GdiLoaded() ? Gdi().HasWindowSurface(hwnd) : FALSE;
}

HDC GetDC(HWND hwnd) {
    return GdiLoaded() ? Gdi().GetDC(hwnd) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    return GdiLoaded() ? Gdi().ReleaseDC(hwnd, dc) : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (GdiLoaded()) return Gdi().BeginPaint(hwnd, paint);
    // What velogdi.so does for a window without a surface.
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    ValidateRect(hwnd, nullptr);
    return nullptr;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    return GdiLoaded() ? Gdi().EndPaint(hwnd, paint) : TRUE;
}

}  // namespace win
