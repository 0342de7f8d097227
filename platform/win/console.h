// Console text with colours. The suite's programs wrote coloured diagnostics to a
// console when one was attached; here the console is standard output when that is a
// terminal, or a stream a program chooses (a script runner sends it to stderr, the
// player to its log).
//
// Console text is buffered, since a traced script writes several pieces per line:
// it reaches the stream at FlushConsole (the script engine calls it when a host's
// call returns, a message box before it shows), when the buffer fills, and on a
// terminal, where someone watches it, at the end of each line.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/win/types.h"

namespace win {

// Console text attributes as the suite names them: bit 0 blue, 1 green, 2 red,
// 3 bright; bits 4 to 7 the same for the background.
enum : WORD { kConsoleNormal = 7 };

// The stream console text goes to; null when the process has no console.
FILE* ConsoleStream();
// Routes console text to stream (null: the process has no console). Colours are
// written as ANSI escapes only when the stream is a terminal. Text still buffered
// goes to the stream it was written for first, here and on reset.
void SetConsoleStream(FILE* stream);
// Back to the default: standard output when it is a terminal, else no console.
void ResetConsoleStream();
// Writes the buffered console text out.
void FlushConsole();

inline bool HasConsole() {
    return ConsoleStream() != nullptr;
}

// Sets the colour of the text that follows; nothing without a terminal.
void SetConsoleTextAttribute(WORD attribute);
void ConsoleWrite(std::string_view text);
// Writes text in the colour, then restores the normal colour.
void ConsoleWrite(WORD attribute, std::string_view text);

}  // namespace win
