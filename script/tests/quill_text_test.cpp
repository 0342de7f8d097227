// The text statements run by the interpreter: every keyword, the failing
// character-set line, pattern tables with the real evaluator, the return forms.
#include <gtest/gtest.h>

#include "script/tests/quill_fixture.h"

namespace {
using quilltest::BoxRecorder;
using quilltest::Engine;

// Each body runs as a whole procedure, so escapes and variables pass through the real evaluator.
// In the first case beginsession drops everything through "<b>", leaving "x</b>def", and
// endsession then keeps what stands before "</b>", "x".
TEST(QuillText, EveryStatementChangesTheCurrentValue) {
    const struct {
        // A doubled backslash reaches the script as one: trim_right gets the two characters "\t"
        // and has to turn them into a tab before trimming.
        const char* body;
        const char* arg;
        // With no matching pair the value stays: "ab%%" doesn't match "ab", as only one "%" may be
        // left over at the end, so the result is "ab" and not "yes".
        const char* expect;
    } cases[] = {
        {"beginsession=<b>\nendsession=</b>", "abc<b>x</b>def", "x"},
        {"beginsession=zz", "abc", ""},
        {"endsession=zz", "abc", "abc"},
        {"beginsession=(open)", "a[b", "b"},
        {"offset=-3", "abcdef", "def"},
        {"offset=10", "abcdef", ""},
        {"length=0", "abcdef", ""},
        {"length=2", "abcdef", "ab"},
        {"trim_left=\" \"", "  ab ", "ab "},
        {"trim_left=x", "xab", "xab"},
        {"trim_right=\"\\t \"", "ab \t ", "ab"},
        {"startchars=\"(digits)\"", "abc123", "123"},
        {"endchars=\"(digits)\"", "abc123", "abc"},
        {"allowchars=\"(digits)\"", "12a3", "12"},
        {"removechars=\"-\"", "a-b-c", "abc"},
        {"removestrfirst=ab", "abab", "ab"},
        {"removestrall=ab", "aabb", ""},
        {"replacestrall a=aa", "aa", "aaaa"},
        {"replacestrall (open)=<", "[x[", "<x<"},
        {"process a:1,b:2,:0", "b", "2"},
        {"process a:1,b:2,:0", "c", "0"},
        {"process a:1,b:2,:0", "", "0"},
        {"process a:1,b", "b", "b"},
        {"process (open):(digits)", "[", "0123456789"},
        {"process a\\:b:1", "a:b", "1"},
        {"match x:1,y:2", "xy", "1"},
        {"matchpattern ##*:num,:other", "12abc", "num"},
        {"matchpattern ##*:num,:other", "1abc", "other"},
        {"matchpattern ab%%:yes", "ab", "ab"},
    };
    for (const auto& c : cases) {
        // Variables last as long as their engine, so each case starts with only these two.
        Engine e;
        e.Set("digits", "0123456789");
        e.Set("open", "[");
        EXPECT_EQ(e.Run(c.body, c.arg), c.expect) << c.body << " on " << c.arg;
    }
}

TEST(QuillText, CharacterSetsWithoutQuotesFailTheLine) {
    BoxRecorder boxes;
    Engine e;
    // offset=1 makes "abc" of "xabc", then trim_left fails for lack of quotes. The procedure ends
    // there, "after" is never set, and the value reached so far is returned.
    EXPECT_EQ(e.Run("offset=1\ntrim_left=ab\nset after=1", "xabc"), "abc");
    EXPECT_EQ(e.Get("after"), "");
    EXPECT_EQ(e.Get("result"), "abc");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "ERROR ON PROCESS LINE:\ntrim_left=ab");
}

// "after" would be set by the line following the return form, so finding it empty proves that the
// procedure ended there, with or without a match.
TEST(QuillText, ReturnFormsEndTheProcedureEvenWithoutAMatch) {
    const struct {
        const char* body;
        const char* arg;
        const char* expect;
    } cases[] = {
        {"processreturn a:1\nset after=1", "a", "1"},
        {"processreturn a:1\nset after=1", "b", "b"},
        {"matchreturn x:1,:(arg)\nset after=1", "zzz", "zzz!"},
        {"processreturn x\nset after=1", "v", "v"},  // too short to cut, still returns
    };
    for (const auto& c : cases) {
        Engine e;
        // Holds an expression, not finished text: (arg) gives "(result)!", which is evaluated in
        // turn, so "zzz" becomes "zzz!".
        e.Set("arg", "(result)!");
        EXPECT_EQ(e.Run(c.body, c.arg), c.expect) << c.body;
        EXPECT_EQ(e.Get("after"), "") << c.body;
    }
}

}  // namespace
