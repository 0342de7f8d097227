/*
 * Converts between a COLORREF and its text through a 24-bit number with red in the top byte, so
 * neither direction depends on how COLORREF orders its channels.
 */
#include "hosts/wmp/effect/foreground_color.h"

#include <cstdio>

namespace effect {

namespace {

int HexDigit(OLECHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

std::string FormatColour(win::COLORREF colour) {
    // Seven characters and the terminating zero fill this exactly.
    char text[8];
    snprintf(text, sizeof text, "#%06X",
             (unsigned{win::GetRValue(colour)} << 16) | (unsigned{win::GetGValue(colour)} << 8) |
                 unsigned{win::GetBValue(colour)});
    return text;
}

std::optional<win::COLORREF> ParseColour(const OLECHAR* text, UINT length) {
    if (!text || length != 7) return std::nullopt;
    unsigned rgb = 0;
    for (UINT i = 1; i < length; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return std::nullopt;
        // Each digit enters from the right: "00ff80" ends as 0x00FF80, red uppermost.
        rgb = (rgb << 4) | static_cast<unsigned>(digit);
    }
    return win::RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8),
                    static_cast<BYTE>(rgb));
}

}  // namespace effect
