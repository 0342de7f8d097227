#include "engine/core/tool_reports.h"

// The pack index is not built yet: there is nothing to report.
int PackReport(void*) {
    return 0;
}
