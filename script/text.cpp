#include "script/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/win/files.h"

namespace quill {

namespace {
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes the character starting at text[i] takes in the code page.
size_t CharLength(std::string_view text, size_t i, CodePage cp) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return 1;
    if (cp == CodePage::kGbk936) {
        return (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) ? 2 : 1;
    }
    size_t n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    for (size_t k = 1; k < n; ++k) {
        if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            return 1;  // a broken sequence: its lead byte stands alone
        }
    }
    return n;
}
}  // namespace

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

size_t Find(std::string_view text, std::string_view needle, CodePage cp) {
    if (needle.empty()) return 0;
    // In UTF-8 a byte that is not a continuation byte always starts a character.
    if (cp == CodePage::kUtf8 && (static_cast<unsigned char>(needle[0]) & 0xC0) != 0x80) {
        return text.find(needle);
    }
    for (size_t i = 0; i + needle.size() <= text.size();) {
        size_t hit = text.find(needle, i);
        if (hit == std::string_view::npos) return hit;
        // Walk character starts up to the hit; a hit inside a character is skipped.
        while (i < hit) i += CharLength(text, i, cp);
        if (i == hit) return hit;
    }
    return std::string_view::npos;
}

size_t FindExpansionByte(std::string_view text, size_t from) {
    // Eight bytes at a time: page texts are long and mostly plain. A word has a
    // byte equal to b when (w ^ b...) has a zero byte.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        memcpy(&w, text.data() + i, 8);
        // "(" and ")" differ only in the lowest bit.
        if (hasZeroByte((w & ~kOnes) ^ (kOnes * '(')) | hasZeroByte(w ^ (kOnes * '\\'))) break;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == ')' || c == '\\') return i;
    }
    return std::string_view::npos;
}

std::vector<std::string> CutLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view piece = nl == std::string_view::npos ? text : text.substr(0, nl + 1);
        text.remove_prefix(piece.size());
        while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) {
            piece.remove_suffix(1);
        }
        // An unterminated last piece that is empty after removing CRs is not a line.
        if (nl == std::string_view::npos && piece.empty()) break;
        lines.emplace_back(piece);
    }
    return lines;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& why) {
    // Endless or huge sources stop here, not at the end of memory; FIFOs and devices
    // are refused before they can block.
    constexpr size_t kMaxFileBytes = size_t{256} << 20;
    return win::ReadRegularFile(path, kMaxFileBytes, why);
}

int32_t ParseInt32(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(s[i] - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace quill
