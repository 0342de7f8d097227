/*
 * Turns stored pack names into UTF-8 text and hands diagnostics and window messages on to the
 * platform layer, so that listing and reading a pack compare names in one encoding.
 */
#include "engine/packs/pack_support.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/win/codepage.h"
#include "platform/win/diagnostics.h"
#include "platform/win/message_queue.h"

namespace packs {

std::string EntryNameUtf8(std::string_view stored) {
    std::string scratch;
    return std::string(EntryNameUtf8(stored, scratch));
}

std::string_view EntryNameUtf8(std::string_view stored, std::string& scratch) {
    if (win::IsValidUtf8(stored)) return stored;
    scratch = win::ToUtf8(stored);
    return scratch;
}

void Report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the second pass needs its own copy; for "abc" n is 3,
    // the buffer takes 4 bytes with the NUL, and resize drops that NUL.
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n >= 0) {
        std::string line(static_cast<size_t>(n) + 1, '\0');
        vsnprintf(line.data(), line.size(), format, again);
        line.resize(static_cast<size_t>(n));
        win::WriteDiagnosticLine(line);
    }
    va_end(again);
}

void PumpOneMessage() {
    MSG msg;
    if (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
}

}  // namespace packs
