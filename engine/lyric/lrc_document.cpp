#include "engine/lyric/lrc_document.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/win/codepage.h"

namespace {
// Tag contents are read from a 40-byte buffer; longer tags are cut to fit.
constexpr size_t kMaxTagContent = 39;

int ClampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// A decimal integer read the way "%d" does: optional blanks and sign, then digits.
bool ReadInt(std::string_view s, size_t& pos, long long& out) {
    size_t p = pos;
    while (p < s.size() && isspace(static_cast<unsigned char>(s[p]))) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p >= s.size() || !isdigit(static_cast<unsigned char>(s[p]))) return false;
    long long v = 0;
    while (p < s.size() && isdigit(static_cast<unsigned char>(s[p]))) {
        if (v < LLONG_MAX / 100) v = v * 10 + (s[p] - '0');
        ++p;
    }
    out = negative ? -v : v;
    pos = p;
    return true;
}

// "%d:%d.%d" into minutes, seconds and hundredths; fields after a mismatch stay 0.
int TagTimeMs(std::string_view tag) {
    long long part[3] = {0, 0, 0};
    const char separators[2] = {':', '.'};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (!ReadInt(tag, pos, part[i])) break;
        if (i == 2 || pos >= tag.size() || tag[pos] != separators[i]) break;
        ++pos;
    }
    return ClampToInt(part[0] * 60000 + part[1] * 1000 + part[2] * 10);
}

int OffsetValue(std::string_view tag) {
    // The number starts after the seventh character, as in "offset:".
    size_t pos = 7;
    long long v = 0;
    return pos < tag.size() && ReadInt(tag, pos, v) ? ClampToInt(v) : 0;
}

void StoreText(LrcLine& line, std::string_view text) {
    if (auto cut = text.find_first_of("\r\n"); cut != std::string_view::npos)
        text = text.substr(0, cut);
    size_t n = win::Utf8PrefixLength(text, kLrcMaxText);
    std::memcpy(line.text, text.data(), n);
    line.text[n] = 0;
}

void ParseLine(LrcDocument& doc, std::string_view line) {
    if (line.empty() || line[0] != '[') return;
    size_t lastClose = line.rfind(']');
    std::string_view text =
        lastClose == std::string_view::npos ? std::string_view{} : line.substr(lastClose + 1);
    size_t open = 0;
    for (bool first = true;; first = false) {
        size_t close = line.find(']', open + 1);
        if (close == std::string_view::npos) return;
        std::string_view tag = line.substr(open + 1, close - open - 1).substr(0, kMaxTagContent);
        if (tag.empty() || !isdigit(static_cast<unsigned char>(tag[0]))) {
            if (first && tag.substr(0, 6) == "offset") doc.offsetMs = OffsetValue(tag);
            return;
        }
        // Tags past the fixed table are dropped: the window and search assume 256 lines.
        if (doc.lineCount < kLrcMaxLines) {
            LrcLine& l = doc.lines[doc.lineCount++];
            l.timeMs = TagTimeMs(tag);
            StoreText(l, text);
        }
        if (close + 1 >= line.size() || line[close + 1] != '[') return;
        open = close + 1;
    }
}
}  // namespace

int ParseLrc(LrcDocument& doc, const char* text, int length) {
    doc.loaded = 0;
    doc.lineCount = 0;
    doc.offsetMs = 0;
    std::string_view bytes(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string decoded;
    if (!win::IsValidUtf8(bytes)) {
        decoded = win::LegacyToUtf8(bytes);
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
    for (int j = 0; j + 1 < doc.lineCount; ++j) {
        for (int k = j + 1; k < doc.lineCount; ++k) {
            if (doc.lines[k].timeMs < doc.lines[j].timeMs) std::swap(doc.lines[j], doc.lines[k]);
        }
    }
}

int LineAt(const LrcDocument& doc, int positionMs) {
    int found = 0;
    for (int i = 0; i < doc.lineCount; ++i) {
        long long effective = static_cast<long long>(doc.lines[i].timeMs) + doc.offsetMs;
        if (effective < positionMs) found = i;
    }
    return found;
}
