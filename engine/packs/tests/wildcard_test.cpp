#include "engine/packs/wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct Case {
    const char* text;
    const char* pattern;
    bool fold;
    bool expect;
};

const Case kCases[] = {
    {"abc", "abc*%", false, true},
    {"ab1", "ab@", false, true},
    {"ab", "ab@", false, true},
    {"abx", "ab#", false, false},
    {"ab7", "ab#", false, true},
    {"abx", "ab@", false, false},
    {"abc", "a?c", false, true},
    {"ac", "a?c", false, false},
    {"ac", "a%c", false, true},
    {"abc", "a%c", false, true},
    {"abbc", "a%c", false, false},
    {"a.lrc", "*.LRC", true, true},
    {"a.lrc", "*.LRC", false, false},
    {"dir/B.LRC", "*.LRC", true, true},
    {"c.txt", "*.LRC", true, false},
    {"lrc", "*.LRC", true, false},
    // A star takes any run, also none, and a later piece may need a later place.
    {"Beatles - Yesterday.lrc", "*Yesterday*.LRC", true, true},
    {"Yesterday.lrc", "*Yesterday*.LRC", true, true},
    {"Yesterday.txt", "*Yesterday*.LRC", true, false},
    {"Beatles - Yesterday.lrc", "*beatles*", true, true},
    {"ab-ab-abc", "*ab*abc", false, true},
    {"aXbXc", "*X*X*", false, true},
    {"aXbc", "*X*X*", false, false},
    {"", "", false, true},
    {"", "*", false, true},
    {"", "*%", false, true},
    {"", "**@", false, true},
    // Once the text is used up only stars and then one "%" or "@" may remain.
    {"", "%%", false, false},
    {"", "*%*", false, false},
    {"a", "", false, false},
    {"abc", "ab", false, false},
    // A backslash compares the next character literally and exactly.
    {"a*c", "a\\*c", false, true},
    {"abc", "a\\*c", false, false},
    {"A", "\\a", true, false},
    {"a?", "a\\?", false, true},
    {"a", "a\\", false, false},
    // Only ASCII letters fold; bytes from 0x80 compare as they are.
    {"\xC3\xA9", "\xC3\x89", true, false},
    {"歌词.lrc", "*歌词*.LRC", true, true},
    {"Z", "z", true, true},
    {"[", "{", true, false},
    // Between stars "?", "#" and an escaped byte each hold one place.
    {"Song Title 7654.lrc", "*Song T?tle 7654*.LRC", true, true},
    {"Song Tle 7654.lrc", "*Song T?tle 7654*.LRC", true, false},
    {"a1-b2.lrc", "*#-?#*.LRC", true, true},
    {"a1-b.lrc", "*#-?#*.LRC", true, false},
    {"x?y", "*\\?*", true, true},
    {"xzy", "*\\?*", true, false},
    {"aBc", "*\\B*", true, true},
    {"abc", "*\\B*", true, false},
    {"ab", "?*?", false, true},
    {"a", "?*?", false, false},
    {"a1b2c", "a#*#c", false, true},
    {"ab", "*\\", false, false},
};

TEST(PackWildcard, MatchesTheWholeTextAgainstTheWholePattern) {
    for (const Case& c : kCases) {
        EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.fold), c.expect)
            << '"' << c.text << "\" against \"" << c.pattern << '"';
        EXPECT_EQ(WildcardPattern(c.pattern, c.fold).Matches(c.text), c.expect)
            << "prepared: \"" << c.text << "\" against \"" << c.pattern << '"';
    }
}

// The prepared pattern takes a shortcut for some patterns; over many small patterns
// and texts it must agree with the general matcher everywhere.
TEST(PackWildcard, PreparedPatternsAgreeWithTheGeneralMatcher) {
    const std::string patternBytes = "aB1*?#%@\\";
    const std::string textBytes = "abAB1-";
    std::mt19937 random(7);
    auto pick = [&](const std::string& from, size_t length) {
        std::string s;
        for (size_t k = 0; k < length; ++k) s += from[random() % from.size()];
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string pattern = pick(patternBytes, random() % 7);
        const std::string text = pick(textBytes, random() % 8);
        const bool fold = random() % 2;
        ASSERT_EQ(WildcardPattern(pattern, fold).Matches(text), WildcardMatch(text, pattern, fold))
            << '"' << text << "\" against \"" << pattern << "\" fold " << fold;
    }
}

// A crafted title of many stars must not take exponential time: this would run for
// hours with plain backtracking.
TEST(PackWildcard, ManyStarsAgainstALongNameEndQuickly) {
    std::string text(1000, 'a');
    std::string pattern;
    for (int i = 0; i < 30; ++i) pattern += "*a%";
    pattern += "b";
    EXPECT_FALSE(WildcardMatch(text, pattern, true));
    EXPECT_TRUE(WildcardMatch(text + "b", pattern, true));
}

}  // namespace
