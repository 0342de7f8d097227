// What a view needs beyond the current line: how far the current line is sung, and
// which lines pair up as an original and its translation.
#pragma once

#include <vector>

#include "engine/lyric/lrc_document.h"

// A line without word times is sung over this long when no later line ends it.
inline constexpr int kLastLineFillMs = 5000;

// How much of a line's text is sung: the bytes before from wholly, the bytes
// [from, to) for the share part (0 to 1). from and to fall on character boundaries.
struct LineFill {
    int from = 0;
    int to = 0;
    double part = 0;
    bool operator==(const LineFill&) const = default;
};

// The fill of doc's line at positionMs, the offset applied. Word by word when the line
// has word times, else the whole text from the line's time to the next later line's.
LineFill FillAt(const LrcDocument& doc, int line, int positionMs);

// The bytes of text sung by fill, rounded down to a character boundary.
int SungBytes(const char* text, const LineFill& fill);

// One row of a view: a line, and the line that translates it (-1: none). The
// translation is the second of two lines with the same time and different texts;
// further lines at that time are rows of their own.
struct LyricEntry {
    int line = 0;
    int translation = -1;
    bool operator==(const LyricEntry&) const = default;
};
std::vector<LyricEntry> LyricEntries(const LrcDocument& doc);
// The entry holding line (as its line or its translation), -1 when none does.
int EntryOf(const std::vector<LyricEntry>& entries, int line);
