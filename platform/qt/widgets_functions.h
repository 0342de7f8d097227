// The presentation calls of window_backend_qt.h as one table that velowidgets.so hands
// out by a plain C name, so that a module can forward to them and load velowidgets.so,
// and Qt with it, only when a window is shown (platform/qt/widgets_on_use.cpp).
#pragma once

#include "platform/qt/window_backend_qt.h"

namespace win {

struct WidgetsFunctions {
    bool (*PresentWithQt)(HWND window);
    void (*EndQtPresentation)(HWND window);
    bool (*SaveWindowPicture)(HWND window, const char* pngPath);
};

}  // namespace win

// The name velowidgets.so hands its table out by.
#define VELO_WIDGETS_FUNCTIONS_SYMBOL "velowidgets_functions"
extern "C" const win::WidgetsFunctions* velowidgets_functions();
