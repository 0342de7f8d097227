/*
 * Turns a playback position into the sung part of a lyric line, and groups lines into the rows of
 * a view. FillAt measures by word times where the line has usable ones and by the whole line
 * otherwise, and SungBytes turns its result into a byte count for the same text. LyricEntries
 * compares neighbours only, so it relies on lines sorted by time, as ParseLrc leaves them.
 */
#include "engine/lyric/karaoke.h"

#include <algorithm>
#include <cstring>

namespace {

long long Shifted(const LrcDocument& doc, int timeMs) {
    return static_cast<long long>(timeMs) + doc.offsetMs;
}

// When line's text is sung through: the next line with a later time, else a while on.
long long LineEnd(const LrcDocument& doc, int line) {
    // Lines at the same time are passed over, so a translation does not cut its original short:
    // with times 1000, 1000 and 4000 both end at 4000.
    const int time = doc.lines[line].timeMs;
    for (int k = line + 1; k < doc.lineCount; ++k) {
        if (doc.lines[k].timeMs > time) return Shifted(doc, doc.lines[k].timeMs);
    }
    return Shifted(doc, time) + kLastLineFillMs;
}

// The two early returns also cover an empty span, so the division never meets from == to.
double Share(long long positionMs, long long from, long long to) {
    if (positionMs <= from) return 0;
    if (positionMs >= to) return 1;
    return static_cast<double>(positionMs - from) / static_cast<double>(to - from);
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

LineFill FillAt(const LrcDocument& doc, int line, int positionMs) {
    if (line < 0 || line >= doc.lineCount) return {};
    const LrcLine& l = doc.lines[line];
    const auto length = static_cast<int>(strnlen(l.text, kLrcTextField));
    const int first = l.firstWord;
    const int count = l.wordCount;
    if (count <= 0 || first < 0 || first + count > std::min(doc.wordCount, kLrcMaxWords))
        return {0, length, Share(positionMs, Shifted(doc, l.timeMs), LineEnd(doc, line))};

    const LrcWord* words = doc.words + first;
    int k = -1;  // the last word begun
    while (k + 1 < count && Shifted(doc, words[k + 1].timeMs) <= positionMs) ++k;
    if (k < 0) return {0, 0, 0};
    // A start outside the text is pulled back into it, and to never falls below from.
    const int from = std::clamp(words[k].start, 0, length);
    const int to = k + 1 < count ? std::clamp(words[k + 1].start, from, length) : length;
    const long long end = k + 1 < count ? Shifted(doc, words[k + 1].timeMs) : LineEnd(doc, line);
    return {from, to, from == to ? 1.0 : Share(positionMs, Shifted(doc, words[k].timeMs), end)};
}

int SungBytes(const char* text, const LineFill& fill) {
    // Half of a two-byte character gives byte 1, a continuation byte, so the count steps back to
    // 0.
    int sung = fill.from + static_cast<int>(fill.part * (fill.to - fill.from));
    while (sung > fill.from && IsContinuation(text[sung])) --sung;
    return sung;
}

std::vector<LyricEntry> LyricEntries(const LrcDocument& doc) {
    std::vector<LyricEntry> entries;
    for (int k = 0; k < doc.lineCount; ++k) {
        const bool paired = k + 1 < doc.lineCount &&
                            doc.lines[k + 1].timeMs == doc.lines[k].timeMs &&
                            strcmp(doc.lines[k + 1].text, doc.lines[k].text) != 0;
        entries.push_back({k, paired ? k + 1 : -1});
        if (paired) ++k;
    }
    return entries;
}

int EntryOf(const std::vector<LyricEntry>& entries, int line) {
    for (size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].line == line || entries[k].translation == line) return static_cast<int>(k);
    }
    return -1;
}
