#include "engine/core/tool_reports.h"

int SearchReport(void*) {
    return 0;
}
