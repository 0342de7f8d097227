#include "engine/lyric/lrc_document.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/codepage.h"

namespace {
// Tag contents are read from a 40-byte buffer; longer tags are cut to fit.
constexpr size_t kMaxTagContent = 39;

// A field's magnitude stops here: far past any time an int holds, and small enough
// that minutes times 60000 plus the other fields stays inside long long.
constexpr long long kFieldLimit = 1'000'000'000'000;

int ClampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The blanks "%d" skips, checked without the locale: no locale adds one in UTF-8 text.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number's magnitude stopping at kFieldLimit, and that of its first three digits,
// both read in the one pass over its digits.
struct Number {
    bool negative = false;
    size_t digits = 0;
    long long magnitude = 0;
    long long firstThree = 0;
};

// A decimal integer read the way "%d" does: optional blanks and sign, then digits.
bool ReadNumber(std::string_view s, size_t& pos, Number& out) {
    size_t p = pos;
    while (p < s.size() && IsBlank(s[p])) ++p;
    Number n;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) n.negative = s[p++] == '-';
    for (; p < s.size() && IsDigit(s[p]); ++p, ++n.digits) {
        n.magnitude = std::min(n.magnitude * 10 + (s[p] - '0'), kFieldLimit);
        if (n.digits < 3) n.firstThree = n.magnitude;
    }
    if (n.digits == 0) return false;
    out = n;
    pos = p;
    return true;
}

long long Signed(const Number& n, long long magnitude) {
    return n.negative ? -magnitude : magnitude;
}

long long ValueOf(const Number& n) {
    return Signed(n, n.magnitude);
}

// One or two digits count hundredths, as the first LRC tools wrote them ("5" is 50 ms);
// three are milliseconds, as current tools write them; further digits are dropped.
long long FractionMs(const Number& n) {
    return n.digits <= 2 ? ValueOf(n) * 10 : Signed(n, n.firstThree);
}

// "%d:%d.%d" into minutes, seconds and fraction; fields after a mismatch stay 0.
int TagTimeMs(std::string_view tag) {
    Number part[3];
    const char separators[2] = {':', '.'};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (!ReadNumber(tag, pos, part[i])) break;
        if (i == 2 || pos >= tag.size() || tag[pos] != separators[i]) break;
        ++pos;
    }
    return ClampToInt(ValueOf(part[0]) * 60000 + ValueOf(part[1]) * 1000 + FractionMs(part[2]));
}

int OffsetValue(std::string_view tag) {
    // The number starts after the seventh character, as in "offset:".
    size_t pos = 7;
    Number n;
    return pos < tag.size() && ReadNumber(tag, pos, n) ? ClampToInt(ValueOf(n)) : 0;
}

// Word tags are short: "<mm:ss.xx>" with room for long minutes and milliseconds.
constexpr size_t kMaxWordTag = 16;

// "mm:ss" with an optional ".xx": anything else between "<" and ">" is lyric text.
bool IsWordTime(std::string_view tag) {
    size_t pos = 0;
    auto digits = [&] {
        const size_t start = pos;
        while (pos < tag.size() && IsDigit(tag[pos])) ++pos;
        return pos > start;
    };
    if (!digits() || pos >= tag.size() || tag[pos++] != ':' || !digits()) return false;
    if (pos < tag.size() && tag[pos] == '.') {
        ++pos;
        if (!digits()) return false;
    }
    return pos == tag.size();
}

// A line's text with its word tags taken out, and the words they start.
struct WordedText {
    std::string text;
    std::vector<LrcWord> words;
};

WordedText SplitWords(std::string_view text, int lineTimeMs) {
    WordedText out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('<', pos);
        if (open == std::string_view::npos) break;
        const size_t close = text.substr(0, open + 2 + kMaxWordTag).find('>', open + 1);
        if (close == std::string_view::npos ||
            !IsWordTime(text.substr(open + 1, close - open - 1))) {
            out.text.append(text.substr(pos, open + 1 - pos));
            pos = open + 1;
            continue;
        }
        out.text.append(text.substr(pos, open - pos));
        const int start = static_cast<int>(out.text.size());
        out.words.push_back({TagTimeMs(text.substr(open + 1, close - open - 1)), start});
        pos = close + 1;
    }
    out.text.append(text.substr(std::min(pos, text.size())));
    if (out.words.empty()) return out;
    // Text before the first tag is sung with the line.
    if (out.words.front().start > 0) out.words.insert(out.words.begin(), {lineTimeMs, 0});
    // A fill never goes back: a word is not sung before the word ahead of it.
    for (size_t k = 1; k < out.words.size(); ++k)
        out.words[k].timeMs = std::max(out.words[k].timeMs, out.words[k - 1].timeMs);
    return out;
}

// text comes from a line already cut at "\n", so "\r" is the only break left in it.
void StoreText(LrcLine& line, std::string_view text) {
    size_t n = win::Utf8PrefixLength(text, kLrcMaxText);
    std::memcpy(line.text, text.data(), n);
    line.text[n] = 0;
}

// The words of a line whose first time tag read firstTimeMs, moved to this tag's time,
// so a line repeated by several tags is sung the same way each time.
void StoreWords(LrcDocument& doc, LrcLine& line, const std::vector<LrcWord>& words,
                int firstTimeMs) {
    line.firstWord = 0;
    line.wordCount = 0;
    const auto length = static_cast<int32_t>(strlen(line.text));
    int count = 0;
    while (count < static_cast<int>(words.size()) && words[count].start <= length) ++count;
    // A lyric with more words than the table fills its later lines whole.
    if (count == 0 || doc.wordCount + count > kLrcMaxWords) return;
    const long long shift = static_cast<long long>(line.timeMs) - firstTimeMs;
    line.firstWord = static_cast<int16_t>(doc.wordCount);
    line.wordCount = static_cast<int16_t>(count);
    for (int k = 0; k < count; ++k) {
        doc.words[doc.wordCount++] = {ClampToInt(words[k].timeMs + shift), words[k].start};
    }
}

void ParseLine(LrcDocument& doc, std::string_view line) {
    if (line.empty() || line[0] != '[') return;
    // The text starts after the line's last bracket, even one that closes no time tag.
    const void* lastClose = memrchr(line.data(), ']', line.size());
    std::string_view text;
    if (lastClose) text = line.substr(static_cast<const char*>(lastClose) - line.data() + 1);
    if (auto cut = text.find('\r'); cut != std::string_view::npos) text = text.substr(0, cut);
    WordedText worded;
    const bool hasWords = text.find('<') != std::string_view::npos;
    int firstTimeMs = 0;
    size_t open = 0;
    for (bool first = true;; first = false) {
        size_t close = line.find(']', open + 1);
        if (close == std::string_view::npos) return;
        std::string_view tag = line.substr(open + 1, close - open - 1).substr(0, kMaxTagContent);
        if (tag.empty() || !IsDigit(tag[0])) {
            if (first && tag.substr(0, 6) == "offset") doc.offsetMs = OffsetValue(tag);
            return;
        }
        // Tags past the fixed table are dropped: the window and search assume 256 lines.
        if (doc.lineCount < kLrcMaxLines) {
            LrcLine& l = doc.lines[doc.lineCount++];
            l.timeMs = TagTimeMs(tag);
            l.firstWord = 0;
            l.wordCount = 0;
            if (!hasWords) {
                StoreText(l, text);
            } else {
                if (first) {
                    firstTimeMs = l.timeMs;
                    worded = SplitWords(text, l.timeMs);
                }
                StoreText(l, worded.text);
                StoreWords(doc, l, worded.words, firstTimeMs);
            }
        }
        if (close + 1 >= line.size() || line[close + 1] != '[') return;
        open = close + 1;
    }
}

// A line's time and where it stood before sorting.
struct SortKey {
    int32_t timeMs;
    int32_t index;
};
using SortKeys = std::array<SortKey, kLrcMaxLines>;

// The order the exchange sort leaves the lines in. Its comparisons look only at times,
// so it runs over keys instead of swapping whole 204-byte records.
SortKeys ExchangeOrder(const LrcDocument& doc, int count) {
    SortKeys keys;
    for (int k = 0; k < count; ++k) keys[k] = {doc.lines[k].timeMs, k};
    // When all times differ there is one order, which any sort finds sooner.
    SortKeys byTime = keys;
    auto end = byTime.begin() + count;
    std::sort(byTime.begin(), end,
              [](const SortKey& a, const SortKey& b) { return a.timeMs < b.timeMs; });
    if (std::adjacent_find(byTime.begin(), end, [](const SortKey& a, const SortKey& b) {
            return a.timeMs == b.timeMs;
        }) == end)
        return byTime;
    for (int j = 0; j + 1 < count; ++j) {
        for (int k = j + 1; k < count; ++k) {
            if (keys[k].timeMs < keys[j].timeMs) std::swap(keys[j], keys[k]);
        }
    }
    return keys;
}

// Puts at each position p the record that stood at order[p].index, moving each record
// once: each cycle of the permutation is followed with its first record held aside.
void MoveToOrder(LrcDocument& doc, SortKeys order, int count) {
    for (int start = 0; start < count; ++start) {
        if (order[start].index == start) continue;
        const LrcLine held = doc.lines[start];
        int p = start;
        while (order[p].index != start) {
            int from = order[p].index;
            doc.lines[p] = doc.lines[from];
            order[p].index = p;
            p = from;
        }
        doc.lines[p] = held;
        order[p].index = p;
    }
}
}  // namespace

int ParseLrc(LrcDocument& doc, const char* text, int length) {
    doc.loaded = 0;
    doc.lineCount = 0;
    doc.wordCount = 0;
    doc.offsetMs = 0;
    std::string_view bytes(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Valid UTF-8, the usual case, is read where it lies instead of copied.
    std::string decoded;
    if (!win::IsValidUtf8(bytes)) {
        decoded = win::ToUtf8(bytes);
        bytes = decoded;
    }
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        ParseLine(doc, bytes.substr(0, end));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    if (doc.lineCount == 0) {
        doc.status = kLrcStatusFailed;
        return 0;
    }
    SortLines(doc);
    doc.loaded = 1;
    return doc.lineCount;
}

void SortLines(LrcDocument& doc) {
    const int count = std::clamp(doc.lineCount, 0, kLrcMaxLines);
    int sorted = 1;
    while (sorted < count && doc.lines[sorted - 1].timeMs <= doc.lines[sorted].timeMs) ++sorted;
    if (sorted >= count) return;  // the exchange sort would swap nothing
    MoveToOrder(doc, ExchangeOrder(doc, count), count);
}

void ShiftOffset(LrcDocument& doc, int deltaMs) {
    doc.offsetMs = ClampToInt(static_cast<long long>(doc.offsetMs) + deltaMs);
}

int LineAt(const LrcDocument& doc, int positionMs) {
    int found = 0;
    for (int i = 0; i < doc.lineCount; ++i) {
        // In long long: a time near an end of the int range plus the offset passes it.
        long long effective = static_cast<long long>(doc.lines[i].timeMs) + doc.offsetMs;
        if (effective < positionMs) found = i;
    }
    return found;
}
