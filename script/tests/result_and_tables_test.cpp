// The variable "result" as lines, calls and assignments leave it, and pattern tables
// cut once at load yet evaluated on every run.
#include <gtest/gtest.h>

#include "script/tests/quill_fixture.h"

namespace {
using quilltest::BoxRecorder;
using quilltest::Engine;

// "side" counts its runs in "calls" and leaves "side" + its argument.
const char* const kSide = "sub: side\nset calls=(calls)c\nset result=side(result)\nend;\n";

struct Case {
    const char* body;
    const char* arg;
    const char* expect;
};

std::string RunWithSide(const Case& c) {
    Engine e;
    e.Procedures(kSide);
    return e.Run(c.body, c.arg);
}

TEST(QuillResult, ReadsAsTheCurrentValueBetweenLinesAndAsTheCalleeLeftItWithinOne) {
    const Case cases[] = {
        {"set x=(_call side)[(result)]\nreturn (x)", "a", "sidea[sidea]"},
        {"set RESULT=upper\nreturn (result)|(RESULT)", "a", "a|a"},
        {"set Result=mixed\nreturn (result)|(RESULT)", "a", "a|a"},
        {"free result\nset z=[(result)]\nreturn (z)", "a", "[a]"},
        {"free result\nset z=x\nreturn [(result)]", "a", "[a]"},
        {"set result=eq=sign\nreturn (result)|(result=eq)", "a", "eq=sign|"},
        {"set result=new\nset old=(result)\nreturn (old)", "a", "new"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunWithSide(c), c.expect) << c.body;
}

TEST(QuillResult, TheHostReadsTheLastValueOfACallEvenOneEndedByAFailingLine) {
    Engine e;
    BoxRecorder boxes;
    EXPECT_EQ(e.Run("set result=kept\ntrim_left=abc\nset result=never", "a"), "kept");
    EXPECT_EQ(e.Get("result"), "kept");
    EXPECT_EQ(e.Run("beginsession=b", "abc"), "c");
    EXPECT_EQ(e.Get("RESULT"), "c");
}

TEST(QuillPatternTables, CutOnceYetEvaluateTheirPatternsOnEveryRun) {
    const Case cases[] = {
        // An odd last item is dropped unevaluated.
        {"match zz:no,(_call side)\nreturn (calls)|(result)", "a", "|a"},
        {"match :(_call side)\nreturn (calls)|(result)", "a", "c|sidea"},
        // An escaped bracket is plain when cut, then evaluated.
        {"set v=b\nmatch a\\(v\\):x,:y\nreturn (result)", "xaby", "x"},
        {"process ab:one,a\\,b:two,:three", "a,b", "two"},
        {"matchpattern a*:(_upper result),:none", "a,b", "A,B"},
        {"set n=0\n:top\nmatch (_call side)z:hit,:miss\nset seen=(seen)(result)\n"
         "count n=(n)+1\nifnum (n) < 3\ngoto top\nendif\nreturn (seen)|(calls)",
         "a", "missmissmiss|ccc"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunWithSide(c), c.expect) << c.body;
}

}  // namespace
