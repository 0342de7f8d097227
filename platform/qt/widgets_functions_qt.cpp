/*
 * Fills one static table with the three presentation calls and returns its address.
 */
#include "platform/qt/widgets_functions.h"

const win::WidgetsFunctions* velowidgets_functions() {
    static const win::WidgetsFunctions table = {&win::PresentWithQt, &win::EndQtPresentation,
                                                &win::SaveWindowPicture};
    return &table;
}
