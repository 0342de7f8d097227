#include "platform/win/console.h"

#include <unistd.h>

#include <mutex>
#include <string>

namespace win {

namespace {
// Enough for a few hundred trace lines per write.
constexpr size_t kBufferBytes = 64 * 1024;

struct ConsoleState {
    std::mutex lock;
    FILE* stream = nullptr;
    bool terminal = false;
    bool chosen = false;
    std::string pending;

    ~ConsoleState() { Flush(); }  // what is still buffered when the program ends

    void Flush() {
        if (stream && !pending.empty()) {
            fwrite(pending.data(), 1, pending.size(), stream);
            fflush(stream);
        }
        pending.clear();
    }
    // The stream console text goes to, chosen on first use.
    FILE* Chosen() {
        if (!chosen) Choose(isatty(STDOUT_FILENO) ? stdout : nullptr);
        return stream;
    }
    void Choose(FILE* to) {
        Flush();
        stream = to;
        terminal = to && isatty(fileno(to));
        chosen = true;
    }
    void Append(std::string_view text) {
        if (!Chosen()) return;
        pending += text;
        bool lineEnded = text.find('\n') != std::string_view::npos;
        if ((terminal && lineEnded) || pending.size() >= kBufferBytes) Flush();
    }
};

ConsoleState& State() {
    static ConsoleState state;
    return state;
}

// Windows colour index (blue, green, red bits) to the ANSI one (red, green, blue).
int AnsiIndex(int bits) {
    return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2);
}

std::string AnsiSequence(WORD attribute) {
    if (attribute == kConsoleNormal) return "\x1b[0m";
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x0F;
    char seq[32];
    int fgCode = (fg & 8 ? 90 : 30) + AnsiIndex(fg & 7);
    if (bg) {
        snprintf(seq, sizeof seq, "\x1b[0;%d;%dm", fgCode, (bg & 8 ? 100 : 40) + AnsiIndex(bg & 7));
    } else {
        snprintf(seq, sizeof seq, "\x1b[0;%dm", fgCode);
    }
    return seq;
}
}  // namespace

FILE* ConsoleStream() {
    auto& s = State();
    std::lock_guard hold(s.lock);
    return s.Chosen();
}

void SetConsoleStream(FILE* stream) {
    auto& s = State();
    std::lock_guard hold(s.lock);
    s.Choose(stream);
}

void ResetConsoleStream() {
    auto& s = State();
    std::lock_guard hold(s.lock);
    s.Flush();
    s.chosen = false;
}

void FlushConsole() {
    auto& s = State();
    std::lock_guard hold(s.lock);
    s.Flush();
}

void SetConsoleTextAttribute(WORD attribute) {
    auto& s = State();
    std::lock_guard hold(s.lock);
    if (s.Chosen() && s.terminal) s.Append(AnsiSequence(attribute));
}

void ConsoleWrite(std::string_view text) {
    auto& s = State();
    std::lock_guard hold(s.lock);
    s.Append(text);
}

void ConsoleWrite(WORD attribute, std::string_view text) {
    auto& s = State();
    std::lock_guard hold(s.lock);
    if (!s.Chosen()) return;
    if (s.terminal) {
        // One piece, so that a line end inside the text flushes the colour's reset too.
        s.Append(AnsiSequence(attribute) + std::string(text) + AnsiSequence(kConsoleNormal));
    } else {
        s.Append(text);
    }
}

}  // namespace win
