// Diagnostic lines: what the suite printed for whoever investigates a problem (a file
// that could not be read, a box with no display to show it). They never go to
// standard output, where the terminal view and tools write; the host chooses their
// stream, standard error until it does. A host that keeps a log opens it here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace win {

// Writes line and a newline to the diagnostic stream as one write. Console text
// still buffered goes out first, so a log that takes both keeps their order.
void WriteDiagnosticLine(std::string_view line);

// The stream diagnostic lines go to; null when they go nowhere.
FILE* DiagnosticStream();
void SetDiagnosticStream(FILE* stream);
// Back to the default: standard error.
void ResetDiagnosticStream();

// $XDG_STATE_HOME/velo, else ~/.local/state/velo; empty when neither can be had.
std::string StateFolder();

// A log grows to at most this many bytes before it is started anew.
inline constexpr size_t kLogFileMaxBytes = 1 << 20;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A stream that appends to the log file at path, creating it and its folders. When
// a write would take the file past maxBytes, the file is first renamed to path
// + ".1", replacing the older one, and a new one is started. Only a regular file is
// written: a FIFO or device is refused without waiting for a reader. Null, with
// why, when the file can't be opened; a write that fails later is dropped.
FilePtr OpenLogFile(const std::string& path, size_t maxBytes, std::string& why);

}  // namespace win
