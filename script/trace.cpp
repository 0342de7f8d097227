/*
 * Writes each kind of trace text to the console in its own colour and flushes the console when the
 * outermost TraceFlushScope of a thread ends. The writers only pass text on; the per-thread count
 * of open scopes is the one state kept here.
 */
#include "script/trace.h"

#include <string>

#include "platform/win/console.h"

namespace quill {

namespace {
enum : WORD {
    kLineColour = 12,
    kValueColour = 14,
    kArgumentColour = 10,
    kProcedureColour = 129,
    kMessageColour = 13,
};

// Scopes open on this thread; procedures nest, and a script may reach the host that
// calls back into an engine.
thread_local int gOpenScopes = 0;

void WriteLine(WORD colour, std::string_view text) {
    win::ConsoleWrite(colour, text);
    // An empty text gets no line end either, so an empty value or argument leaves no blank line in
    // the trace.
    if (!text.empty()) win::ConsoleWrite("\r\n");
}
}  // namespace

bool TraceConsole() {
    return win::HasConsole();
}

void TraceLine(std::string_view line) {
    WriteLine(kLineColour, line);
}

void TraceValue(std::string_view value) {
    WriteLine(kValueColour, value);
}

void TraceEnter(std::string_view name, std::string_view argument) {
    win::ConsoleWrite(kProcedureColour, std::string(name) + " --<<<<< \n");
    WriteLine(kArgumentColour, argument);
}

void TraceLeave(std::string_view name) {
    win::ConsoleWrite(kProcedureColour, ">>>>>-- " + std::string(name) + "\n");
}

void ConsoleMessage(std::string_view text) {
    win::ConsoleWrite(kMessageColour, text);
    win::ConsoleWrite("\r\n");
}

TraceFlushScope::TraceFlushScope() {
    ++gOpenScopes;
}

TraceFlushScope::~TraceFlushScope() {
    // With two nested scopes the inner one brings the count to 1 and writes nothing out; the outer
    // one reaches 0 and flushes.
    if (--gOpenScopes == 0) win::FlushConsole();
}

}  // namespace quill
