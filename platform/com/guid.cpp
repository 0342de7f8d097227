/*
 * Converts a GUID to its braced registry text and back. The first three fields are written and
 * read as numbers and the last eight bytes singly, so the text does not depend on the machine's
 * byte order. Parsing settles length and punctuation before any digit is read.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace com {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads digits hexadecimal digits at text[at]; none when one is not a digit.
std::optional<uint32_t> Hex(std::string_view text, size_t at, size_t digits) {
    uint32_t value = 0;
    // The caller must keep at + digits within text, as nothing here checks it; more than eight
    // digits would overflow value.
    for (size_t i = at; i < at + digits; ++i) {
        int d = HexDigit(text[i]);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return value;
}

}  // namespace

std::string GuidToString(const GUID& g) {
    // Room for the 38 characters and the closing zero.
    char text[40];
    snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
             g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
             g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::optional<GUID> ParseGuid(std::string_view text) {
    // The size test must stay first: front, back and the indexes after it rely on it.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-') {
        return std::nullopt;
    }
    GUID g{};
    auto d1 = Hex(text, 1, 8), d2 = Hex(text, 10, 4), d3 = Hex(text, 15, 4);
    if (!d1 || !d2 || !d3) return std::nullopt;
    g.Data1 = *d1;
    g.Data2 = static_cast<uint16_t>(*d2);
    g.Data3 = static_cast<uint16_t>(*d3);
    // Two bytes before the last hyphen, six after it.
    static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    // The offsets step over the hyphen at 24: Data4[1] is read at 22, Data4[2] at 25.
    for (size_t i = 0; i < 8; ++i) {
        auto byte = Hex(text, kByteAt[i], 2);
        if (!byte) return std::nullopt;
        g.Data4[i] = static_cast<uint8_t>(*byte);
    }
    return g;
}

}  // namespace com
