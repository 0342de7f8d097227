#include "script/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace quill {
namespace {

struct Case {
    const char* pattern;
    const char* text;
    bool expect;
};

TEST(Wildcard, MatchesTheWholeTextByTheByteRules) {
    const Case cases[] = {
        {"abc", "abc", true},
        {"abc", "abC", false},  // letter case counts
        {"abc", "abcd", false},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"a*c", "ac", true},
        {"a*c", "abbbc", true},
        {"a*c", "abbbcd", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"ab%", "ab", true},
        {"ab%", "abc", true},
        {"ab%", "abcd", false},
        {"ab%%", "abcd", true},
        {"ab%%", "ab", false},  // only one "%" may stay unmatched at the end
        {"ab%%", "abc", true},
        {"a@b", "ab", true},
        {"a@b", "a5b", true},
        {"a@b", "axb", false},
        {"##*", "12abc", true},
        {"##*", "1abc", false},
        {"#", "x", false},
        {"a\\*", "a*", true},
        {"a\\*", "ab", false},
        {"\\?\\%", "?%", true},
        {"a\\", "a", false},
        {"a\\", "a\\", false},  // a lone "\" at the end matches nothing
        {"*%", "", true},
        {"**@", "", true},
        {"%*", "", false},  // at the end only "*"s and then one "%" or "@" remain
        {"*.lrc", "song.lrc", true},
        {"*x*y", "axbxcy", true},
        {"?", "\xE6\xAD\x8C", false},  // one byte, not one character
        {"???", "\xE6\xAD\x8C", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.expect)
            << "pattern '" << c.pattern << "' text '" << c.text << "'";
    }
}

// Patterns that make a backtracking matcher try every split of the text.
TEST(Wildcard, FinishesOnPatternsThatWouldBacktrackExponentially) {
    const std::string text(20000, 'a');
    EXPECT_FALSE(MatchWildcard("*a*a*a*a*a*a*a*a*a*a*b", text));
    EXPECT_FALSE(MatchWildcard(std::string(500, '%') + "b", text.substr(0, 400)));
    EXPECT_TRUE(MatchWildcard("*a*a*a*a*a*a*a*a*a*a", text));
}

}  // namespace
}  // namespace quill
