#include "hosts/common/output_routing.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/win/console.h"

OutputRouting::OutputRouting(bool verbose, const char* program) {
    FILE* to = stderr;
    if (!verbose) {
        std::string folder = win::StateFolder(), why = "no home folder";
        std::string path = folder.empty() ? "velo.log" : folder + "/velo.log";
        if (!folder.empty()) log_ = win::OpenLogFile(path, win::kLogFileMaxBytes, why);
        if (log_) {
            to = log_.get();
        } else if (isatty(STDERR_FILENO)) {
            // Standard error is the terminal the view draws on: one word now,
            // before the view starts, and silence after. Elsewhere it is a safe
            // place, and a scripted run keeps what it would have logged.
            fprintf(stderr, "%s: no log (%s: %s); --verbose shows diagnostics\n", program,
                    path.c_str(), why.c_str());
            to = nullptr;
        }
    }
    win::SetDiagnosticStream(to);
    win::SetConsoleStream(to);
}

OutputRouting::~OutputRouting() {
    win::ResetConsoleStream();
    win::ResetDiagnosticStream();
}
