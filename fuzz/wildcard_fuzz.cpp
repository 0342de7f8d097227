// The wildcard matchers side by side: the packs' WildcardMatch, its prepared form
// WildcardPattern, and the script language's matchpattern must agree on every pair.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/packs/wildcard.h"
#include "fuzz/reader_sandbox.h"
#include "script/wildcard.h"

namespace {
// Patterns come from titles and scripts; the matchers' cost grows with pattern x text.
constexpr size_t kMaxPattern = 4096;
}  // namespace

// A flags byte (bit 0: fold case), a two-byte pattern length, the pattern, the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool fold = data[0] & 1;
    const size_t rest = size - 3;
    const size_t length = std::min({size_t{data[1]} | size_t{data[2]} << 8, rest, kMaxPattern});
    const std::string_view pattern(reinterpret_cast<const char*>(data) + 3, length);
    const std::string_view text(reinterpret_cast<const char*>(data) + 3 + length, rest - length);

    const bool matched = WildcardMatch(text, pattern, fold);
    FUZZ_CHECK(WildcardPattern(std::string(pattern), fold).Matches(text) == matched);
    if (!fold) FUZZ_CHECK(quill::MatchWildcard(pattern, text) == matched);
    // Every text matches itself once each special byte is escaped.
    std::string literal;
    for (char c : text.substr(0, kMaxPattern / 2)) {
        if (std::string_view("*?#%@\\").find(c) != std::string_view::npos) literal += '\\';
        literal += c;
    }
    const std::string_view head = text.substr(0, kMaxPattern / 2);
    FUZZ_CHECK(WildcardMatch(head, literal, fold));
    FUZZ_CHECK(quill::MatchWildcard(literal, head));
    return 0;
}
