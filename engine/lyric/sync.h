// Following the play position: which line is current, what the lyric view shows,
// and the half-second shifts of the timing with their storing into the lyric file.
#pragma once

#include <string>

#include "engine/lyric/lrc_document.h"

inline constexpr int kHalfSecondMs = 500;

// Previous line, "\n", "*> ", current line, three spaces, and "\n" with the next line
// when the current one is not the last.
std::string BuildViewText(const LrcDocument& doc, int line);

// The caption while no lyric is loaded.
const char* StatusCaption(const LrcDocument& doc);

// "+" and the command "加半秒": lines become current half a second earlier.
void ShiftEarlier(LrcDocument& doc);
// "-" and the command "减半秒": half a second later.
// Neither moves the offset past the ends of the int range.
void ShiftLater(LrcDocument& doc);
// The same on the current lyric.
void ShiftCurrentEarlier();
void ShiftCurrentLater();

// Stores the current offset in the current lyric file when its text is longer than
// 100 bytes; returns the bytes written, 0 when nothing was stored, -1 on failure.
int StoreTiming();
