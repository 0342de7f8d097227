#include "platform/qt/gdi_functions.h"

const win::GdiFunctions* velogdi_functions() {
    // Each field's type picks the overload its name stands for.
    static const win::GdiFunctions table = {
#define VELO_GDI_ENTRY(field, result, name, params, args) &win::name,
        VELO_GDI_FUNCTIONS(VELO_GDI_ENTRY) VELO_GDI_WINDOW_FUNCTIONS(VELO_GDI_ENTRY)
#undef VELO_GDI_ENTRY
    };
    return &table;
}
