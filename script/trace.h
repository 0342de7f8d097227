// The execution trace, written to the console in colour when the process has one.
// The console buffers it; it goes out when the host's call returns.
#pragma once

#include <string_view>

namespace quill {

bool TraceConsole();  // whether the process has a console to trace to
void TraceLine(std::string_view line);
void TraceValue(std::string_view value);
void TraceEnter(std::string_view name, std::string_view argument);
void TraceLeave(std::string_view name);
// A statement's message to the script author, e.g. a library that failed to load.
void ConsoleMessage(std::string_view text);

// Held while script code runs for a caller: when the outermost one of the thread
// ends, the buffered trace is written out, so whoever called finds it complete.
class TraceFlushScope {
  public:
    TraceFlushScope();
    ~TraceFlushScope();
    TraceFlushScope(const TraceFlushScope&) = delete;
    TraceFlushScope& operator=(const TraceFlushScope&) = delete;
};

}  // namespace quill
