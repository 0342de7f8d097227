/*
 * Runs the text statements as plain functions on a string, with a small fake evaluator in place of
 * the interpreter. Adapters give functions with different parameters one common shape, so a single
 * table and loop can cover them. The remaining tests call the functions directly for what the
 * table can't express: a refused operand, another code page and the list of cut items.
 */
#include "script/text_commands.h"

#include <gtest/gtest.h>

#include "script/tests/fake_hooks.h"

namespace quill {
namespace {

// (name) expands to a variable of this small table, everything else stays.
std::string FakeEvaluate(std::string_view text) {
    // Shared by all calls and filled on the first one, so the cases must not depend on changing
    // its variables.
    static FakeHooks fake;
    if (fake.vars.empty())
        fake.vars = {{"tag", "<b>"}, {"blank", " "}, {"two", "2"}, {"empty", ""}};
    return fake.hooks.evaluate(text);
}

using Apply = void (*)(std::string& s, std::string_view operand);

// One row of the table: apply changes a copy of before, using operand, and the copy has to equal
// expect.
struct Case {
    const char* name;
    Apply apply;
    const char* before;
    const char* operand;
    const char* expect;
};

// A missing mark empties the value here but leaves it alone in EndSession: "abc" with "zz" gives
// "" and "abc". Blanks in the operand count, so " b" cuts "a b c" down to " c".
void Begin(std::string& s, std::string_view op) {
    BeginSession(s, op, FakeEvaluate);
}
void End(std::string& s, std::string_view op) {
    EndSession(s, op, FakeEvaluate);
}
// Takes no evaluator, so "(two)" is not replaced by 2; it reads as 0 and cuts nothing. A negative
// offset counts from the end and stops at the start: -3 leaves "def" of "abcdef", and -9 leaves
// "abc" whole.
void Offset(std::string& s, std::string_view op) {
    CutOffset(s, op);
}
// A negative length leaves nothing, and one past the end leaves the whole value.
void Length(std::string& s, std::string_view op) {
    CutLength(s, op);
}
void RemFirst(std::string& s, std::string_view op) {
    RemoveFirst(s, op, FakeEvaluate);
}
// RemoveAll searches again across the joint of a removal: "aabb" loses the inner "ab", the rest
// joins to "ab", and that goes too.
void RemAll(std::string& s, std::string_view op) {
    RemoveAll(s, op, FakeEvaluate);
}
// Inserted text is not searched again, or "a=aa" would never finish; "aa" becomes "aaaa".
void Replace(std::string& s, std::string_view op) {
    ReplaceAll(s, op, FakeEvaluate);
}
// The operation is a template argument because a plain function pointer in the table can't carry
// it.
template <CharSetOp op>
void Set(std::string& s, std::string_view operand) {
    // An operand of one byte, such as x, passes here without changing the value, although longer
    // ones need their quotes. A failure leaves only this adapter, and the loop still compares the
    // string.
    ASSERT_TRUE(ApplyCharSet(op, s, operand, FakeEvaluate));
}
// Pairs are tried in order and the first hit wins, so "xy" with "x:1,y:2" gives "1". An empty
// pattern serves as the default, and a last item without a partner is dropped.
template <PatternTest test>
void Table(std::string& s, std::string_view op) {
    ApplyPatternTable(test, s, op, FakeEvaluate);
}

TEST(TextCommands, ChangeTheCurrentValueAsEachStatementSays) {
    const Case cases[] = {
        {"begin", Begin, "abc<b>x</b>def", "<b>", "x</b>def"},
        {"begin evaluated", Begin, "abc<b>x", "(tag)", "x"},
        {"begin missing", Begin, "abc", "zz", ""},
        {"begin empty operand", Begin, "abc", "", "abc"},
        {"begin keeps blanks", Begin, "a b c", " b", " c"},
        {"end", End, "x</b>def", "</b>", "x"},
        {"end missing", End, "abc", "zz", "abc"},
        {"offset", Offset, "abcdef", "2", "cdef"},
        {"offset negative", Offset, "abcdef", "-3", "def"},
        {"offset negative past start", Offset, "abc", "-9", "abc"},
        {"offset past end", Offset, "abcdef", "10", ""},
        {"offset not evaluated", Offset, "abcdef", "(two)", "abcdef"},
        {"length", Length, "abcdef", "2", "ab"},
        {"length zero", Length, "abcdef", "0", ""},
        {"length negative", Length, "abcdef", "-1", ""},
        {"length past end", Length, "abc", "9", "abc"},
        {"trim_left blank", Set<CharSetOp::TrimLeft>, "  ab ", "\" \"", "ab "},
        {"trim_left evaluated set", Set<CharSetOp::TrimLeft>, "  ab", "\"(blank)\"", "ab"},
        {"trim_left one byte", Set<CharSetOp::TrimLeft>, "  ab", "x", "  ab"},
        {"trim_left empty set", Set<CharSetOp::TrimLeft>, "  ab", "\"\"", "  ab"},
        {"trim_right", Set<CharSetOp::TrimRight>, "ab.;.", "\".;\"", "ab"},
        {"startchars", Set<CharSetOp::StartChars>, "abc123", "\"0123456789\"", "123"},
        {"startchars none", Set<CharSetOp::StartChars>, "abc", "\"9\"", ""},
        {"endchars", Set<CharSetOp::EndChars>, "abc123", "\"0123456789\"", "abc"},
        {"endchars none", Set<CharSetOp::EndChars>, "abc", "\"9\"", "abc"},
        {"allowchars", Set<CharSetOp::AllowChars>, "123abc4", "\"0123456789\"", "123"},
        {"removechars", Set<CharSetOp::RemoveChars>, "a-b_c-", "\"-_\"", "abc"},
        {"removestrfirst", RemFirst, "abab", "ab", "ab"},
        {"removestrfirst evaluated empty", RemFirst, "abab", "(empty)", "abab"},
        {"removestrall joins", RemAll, "aabb", "ab", ""},
        {"removestrall trimmed", RemAll, "a b a", "  a ", " b "},
        {"replacestrall grows", Replace, "aa", "a=aa", "aaaa"},
        {"replacestrall trimmed", Replace, "x.y.z", " . = - ", "x-y-z"},
        {"replacestrall empty new", Replace, "x.y", ".=", "xy"},
        {"replacestrall no equals", Replace, "x.y", ".", "x.y"},
        {"replacestrall empty old", Replace, "x.y", "=a", "x.y"},
        {"replacestrall evaluated", Replace, "a<b>", "(tag)=(two)", "a2"},
        {"process hit", Table<PatternTest::Equals>, "b", "a:1,b:2,:0", "2"},
        {"process default", Table<PatternTest::Equals>, "c", "a:1,b:2,:0", "0"},
        {"process default on empty", Table<PatternTest::Equals>, "", "a:1,b:2,:0", "0"},
        {"process no default", Table<PatternTest::Equals>, "c", "a:1,b:2", "c"},
        {"process drops unpaired", Table<PatternTest::Equals>, "b", "a:1,b", "b"},
        {"process escaped separator", Table<PatternTest::Equals>, "a:b", "a\\:b:1", "1"},
        {"process pattern evaluated", Table<PatternTest::Equals>, "<b>", "(tag):bold", "bold"},
        {"process value evaluated", Table<PatternTest::Equals>, "x", "x:(two)", "2"},
        {"process short operand", Table<PatternTest::Equals>, "a", "a", "a"},
        {"match first pair", Table<PatternTest::Contains>, "xy", "x:1,y:2", "1"},
        {"match none", Table<PatternTest::Contains>, "z", "x:1,y:2", "z"},
        {"matchpattern num", Table<PatternTest::Wildcard>, "12abc", "##*:num,:other", "num"},
        {"matchpattern other", Table<PatternTest::Wildcard>, "1abc", "##*:num,:other", "other"},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, since the functions change the string in place.
        std::string s = c.before;
        c.apply(s, c.operand);
        EXPECT_EQ(s, c.expect) << c.name;
    }
}

// No quotes at all and an opening quote alone are both refused, and a refused operand must leave
// the value untouched.
TEST(TextCommands, CharacterSetsFailWithoutDoubleQuotes) {
    std::string s = "abc";
    EXPECT_FALSE(ApplyCharSet(CharSetOp::TrimLeft, s, "ab", FakeEvaluate));
    EXPECT_FALSE(ApplyCharSet(CharSetOp::RemoveChars, s, "\"ab", FakeEvaluate));
    EXPECT_EQ(s, "abc");
}

TEST(TextCommands, SearchesNeverStartInsideACharacter) {
    // "歌" is E6 AD 8C; the needle AD 8C occurs only inside it.
    std::string s = "\xE6\xAD\x8C\xAD\x8C";
    // A plain byte search would hit at offset 1, inside the first character, and break it. The
    // match has to be the one at offset 3.
    RemoveFirst(s, "\xAD\x8C", FakeEvaluate);
    EXPECT_EQ(s, "\xE6\xAD\x8C");
    // In code page 936 "歌" is B8 E8; E8 alone must not be found inside it.
    std::string g = "\xB8\xE8\xE8";
    // The E8 at offset 1 is the second byte of a character and stays; the one at offset 2 stands
    // outside it and goes.
    RemoveAll(g, "\xE8", FakeEvaluate, CodePage::kGbk936);
    EXPECT_EQ(g, "\xB8\xE8");
}

// Patterns are evaluated while cutting, but values stay as written: "(tag)" gives "<b>" as a
// pattern and remains "(tag)" as a value. ApplyPatternTable evaluates the value it chooses, as
// "x:(two)" giving "2" shows in the table above.
TEST(TextCommands, PatternItemsEvaluateOnlyPatterns) {
    const auto items = CutPatternItems("(tag):(tag),x\\,y:1", FakeEvaluate);
    // Has to stop the test on a wrong count, because the four items are indexed below.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], "<b>");
    EXPECT_EQ(items[1], "(tag)");
    EXPECT_EQ(items[2], "x,y");
    EXPECT_EQ(items[3], "1");
}

}  // namespace
}  // namespace quill
