/*
 * Checks the text helpers directly, without a script engine, by comparing their results with fixed
 * expected bytes. The cases concentrate on limits: codes that fit no byte, offsets outside the
 * text, missing arguments and a format result that is too long.
 */
#include "script/builtin_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quill {
namespace {

TEST(BuiltinText, CharFromCodeGivesOneByteOrNothing) {
    const struct {
        const char* arg;
        const char* expect;
    } cases[] = {
        {"d65", "A"},      {"x41", "A"},     {"d0", ""},  {"d300", ""},
        {"", ""},          {"q65", ""},      {"d-1", ""}, {"s100%% done%s", "100% done"},
        {"s50%d", "50%d"}, {"d255", "\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(CharFromCode(c.arg), c.expect) << c.arg;
}

// A negative offset marks where the piece ends, and the length counts back from there. For -3,2
// the text up to the third byte from the end is "abcd", and its last two bytes are "cd". Length -1
// means no limit.
TEST(BuiltinText, SubstringCountsNegativeOffsetsFromTheEnd) {
    const struct {
        int offset, length;
        const char* expect;
    } cases[] = {
        {1, 2, "bc"},  {2, -1, "cdef"},   {-1, -1, "abcdef"}, {-2, -1, "abcde"},
        {-3, 2, "cd"}, {-9, 2, ""},       {0, 0, ""},         {4, 9, "ef"},
        {6, 1, ""},    {-1, 9, "abcdef"}, {-3, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Substring("abcdef", c.offset, c.length), c.expect) << c.offset << "," << c.length;
    }
}

TEST(BuiltinText, SubstrArgumentsCutAtTheFirstBlank) {
    SubstrArgs a = ParseSubstrArgs("x -3,2");
    EXPECT_EQ(a.name, "x");
    EXPECT_EQ(a.offset, -3);
    EXPECT_EQ(a.length, 2);
    a = ParseSubstrArgs(" x ");  // no blank after the name: the whole text trimmed
    // The leading blank is already the first blank, so the name in front of it is empty.
    EXPECT_EQ(a.name, "");
    a = ParseSubstrArgs("x");
    EXPECT_EQ(a.name, "x");
    EXPECT_EQ(a.offset, 0);
    a = ParseSubstrArgs("x 5");
    EXPECT_EQ(a.offset, 5);
    // A missing length is 0, not the -1 that means no limit.
    EXPECT_EQ(a.length, 0);
}

TEST(BuiltinText, CaseChangesTouchOnlyAsciiLetters) {
    EXPECT_EQ(UpperAscii("ab\xE6\xAD\x8C-z"), "AB\xE6\xAD\x8C-Z");
    EXPECT_EQ(LowerAscii("AB\xB8\x41Z"), "ab\xB8\x61z");  // a GBK trail byte "A" too
    EXPECT_EQ(ReverseBytes("abc"), "cba");
}

TEST(BuiltinText, LocalTimeFollowsTheFormatAndItsLimit) {
    // The environment belongs to the whole process, so UTC stays in force for tests that run later
    // in it.
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(FormatLocalTime("%Y").size(), 4u);
    EXPECT_EQ(FormatLocalTime("x%%y"), "x%y");
    EXPECT_EQ(FormatLocalTime(std::string(199, 'a')).size(), 199u);
    // One character more than the limit gives nothing at all, not a shortened text.
    EXPECT_EQ(FormatLocalTime(std::string(200, 'a')), "");
}

}  // namespace
}  // namespace quill
