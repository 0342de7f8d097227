// The one timed lyric the engine holds: up to 256 lines sorted by time, and one
// offset that shifts all of them when a line is picked for a play position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kLrcMaxLines = 256;
constexpr int kLrcTextField = 200;
constexpr int kLrcMaxText = 180;
// Word times of the whole lyric, shared by its lines.
constexpr int kLrcMaxWords = 4096;

enum LrcStatus : int32_t {
    kLrcStatusNone = 0,     // no lyric for this song yet
    kLrcStatusLoading = 1,  // a local candidate was chosen and is being loaded
    kLrcStatusFailed = 2,   // the last load or download gave no timed line
};

struct LrcLine {
    int32_t timeMs;
    char text[kLrcTextField];
    // The line's word times, doc.words[firstWord, firstWord + wordCount); none when 0.
    int16_t firstWord;
    int16_t wordCount;
};

// A word of an enhanced line ("<mm:ss.xx>word"): it is sung from timeMs (before the
// offset) and starts at byte start of its line's text. A tag ending a line gives a
// word starting at the text's end: when the last word ends.
struct LrcWord {
    int32_t timeMs;
    int32_t start;
};

struct LrcDocument {
    int32_t offsetMs = 0;
    LrcLine lines[kLrcMaxLines] = {};
    int32_t lineCount = 0;
    LrcWord words[kLrcMaxWords] = {};
    int32_t wordCount = 0;
    int32_t loaded = 0;
    int32_t status = kLrcStatusNone;
};

// Pairs of (kind, name): kind "000" is a plain file, "z00"/"r00" followed by the
// pack's path an entry of a ZIP/RAR pack, whose name the second string holds.
using CandidateList = std::vector<std::string>;

// Reads length bytes of LRC text into doc (wiping it first); returns the line count.
// A line that is not UTF-8 is read in the legacy code page; a UTF-8 mark is skipped.
// Times and the offset past the int range stop at its ends. Word tags ("<mm:ss.xx>")
// leave the line's text and become its word times; a tag that is not a time stays text.
int ParseLrc(LrcDocument& doc, const char* text, int length);
// The exchange sort by time; its order of equal times is part of the behaviour.
void SortLines(LrcDocument& doc);
// Moves the offset by deltaMs, stopping at the ends of the int range.
void ShiftOffset(LrcDocument& doc, int deltaMs);
// Index of the last line whose shifted time lies strictly before positionMs, else 0.
int LineAt(const LrcDocument& doc, int positionMs);
