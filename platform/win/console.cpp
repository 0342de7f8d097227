#include "platform/win/console.h"

#include <unistd.h>

#include <string>

namespace win {

namespace {
struct ConsoleState {
    FILE* stream = nullptr;
    bool colours = false;
    bool chosen = false;
};

ConsoleState& State() {
    static ConsoleState state;
    return state;
}

bool IsTerminal(FILE* stream) {
    return stream && isatty(fileno(stream));
}

void Choose(FILE* stream) {
    auto& s = State();
    s.stream = stream;
    s.colours = IsTerminal(stream);
    s.chosen = true;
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
    if (!s.chosen) Choose(IsTerminal(stdout) ? stdout : nullptr);
    return s.stream;
}

void SetConsoleStream(FILE* stream) {
    Choose(stream);
}

void ResetConsoleStream() {
    State().chosen = false;
}

void SetConsoleTextAttribute(WORD attribute) {
    FILE* out = ConsoleStream();
    if (!out || !State().colours) return;
    fputs(AnsiSequence(attribute).c_str(), out);
}

void ConsoleWrite(std::string_view text) {
    FILE* out = ConsoleStream();
    if (!out) return;
    fwrite(text.data(), 1, text.size(), out);
    fflush(out);
}

void ConsoleWrite(WORD attribute, std::string_view text) {
    SetConsoleTextAttribute(attribute);
    ConsoleWrite(text);
    SetConsoleTextAttribute(kConsoleNormal);
    if (FILE* out = ConsoleStream()) fflush(out);
}

}  // namespace win
