// The presentation calls for a module that does not depend on velowidgets.so at load
// time: each forwards to velowidgets.so's own, loading it (and Qt) at the first call.
// A library that can't be loaded is a back end that can't show windows.
#include <string>

#include "platform/qt/widgets_functions.h"
#include "platform/win/load_on_use.h"

namespace win {

namespace {

const WidgetsFunctions* Widgets() {
    static const WidgetsFunctions* const table = []() -> const WidgetsFunctions* {
        const std::string path = OwnLibraryPath("velowidgets.so");
        if (!LoadOnUse(path.c_str())) return nullptr;
        using Table = const WidgetsFunctions* (*)();
        return reinterpret_cast<Table>(
            FunctionOnUse(path.c_str(), VELO_WIDGETS_FUNCTIONS_SYMBOL))();
    }();
    return table;
}

}  // namespace

bool PresentWithQt(HWND window) {
    const WidgetsFunctions* widgets = Widgets();
    return widgets && widgets->PresentWithQt(window);
}

void EndQtPresentation(HWND window) {
    if (const WidgetsFunctions* widgets = Widgets()) widgets->EndQtPresentation(window);
}

bool SaveWindowPicture(HWND window, const char* pngPath) {
    const WidgetsFunctions* widgets = Widgets();
    return widgets && widgets->SaveWindowPicture(window, pngPath);
}

}  // namespace win
