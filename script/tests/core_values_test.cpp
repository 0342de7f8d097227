// Variables, the evaluator, the assignment statements and count's arithmetic.
#include <gtest/gtest.h>

#include <chrono>

#include "script/tests/quill_fixture.h"

namespace {
using quilltest::BoxRecorder;
using quilltest::Engine;

using Vars = std::vector<std::pair<std::string, std::string>>;

// "return X" gives the evaluated X, so each case evaluates its text in a procedure.
TEST(QuillEvaluator, ExpandsReferencesEscapesAndBrackets) {
    struct Case {
        const char* text;
        Vars vars;
        std::string expect;
    } cases[] = {
        {"(x)", {{"x", "v"}}, "v"},
        {"[(x)]", {{"X", "v"}}, "[v]"},  // names ignore case
        {"(a)", {{"a", "(b)"}, {"b", "(c)"}, {"c", "x"}}, "x"},
        {"((x))", {{"x", "y"}, {"y", "deep"}}, "deep"},
        {"(a(b)c)", {{"b", "-"}, {"a-c", "joined"}}, "joined"},
        {"\\(x\\)", {{"x", "v"}}, "(x)"},
        {"(nothing)", {}, ""},
        {"(empty)", {{"empty", ""}}, ""},
        {"(x", {{"x", "v"}}, ""},
        {"x)", {}, "x"},
        {"a\\tb\\nc\\rd", {}, "a\tb\nc\rd"},
        {"a\\\\b\\q", {}, "a\\bq"},
        {"()", {}, ""},
        {"a(x)b(x)c", {{"x", "-"}}, "a-b-c"},
        {"(x)", {{"x", "\\(lit\\)"}}, "(lit)"},  // stored values are evaluated too
        {"( x)", {{"x", "v"}}, ""},              // the name is not trimmed
        {"(x)", {{"x ", "v"}}, "v"},             // but stored names are
    };
    for (const auto& c : cases) {
        Engine e;
        for (const auto& [n, v] : c.vars) e.Set(n, v);
        EXPECT_EQ(e.Run(std::string("return ") + c.text), c.expect) << c.text;
    }
}

TEST(QuillEvaluator, TextsOver16384BytesEvaluateToNothing) {
    Engine e;
    e.Set("v", std::string(20000, 'a'));
    e.Set("edge", std::string(16384, 'b'));
    e.Run("set w=(v)\nset z=(edge)");
    EXPECT_EQ(e.Get("w"), "");
    EXPECT_EQ(e.Get("z"), std::string(16384, 'b'));
}

TEST(QuillEvaluator, ReferencesThatNeverEndExpandToNothing) {
    Engine e;
    e.Set("self", "x(self)");
    e.Set("a", "(b)");
    e.Set("b", "(a)");
    // Every level doubles: unbounded this would be 2^40 substitutions.
    for (int i = 0; i < 40; ++i)
        e.Set("d" + std::to_string(i),
              "(d" + std::to_string(i + 1) + ")(d" + std::to_string(i + 1) + ")");
    e.Set("d40", "z");
    auto start = std::chrono::steady_clock::now();
    std::string self = e.Run("return (self)");
    EXPECT_EQ(e.Run("return [(a)]"), "[]");
    std::string doubled = e.Run("return (d0)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The self reference stops at the depth bound, one "x" per level.
    EXPECT_GT(self.size(), 10u);
    EXPECT_LE(self.size(), 64u);
    EXPECT_EQ(self.find_first_not_of('x'), std::string::npos);
    EXPECT_LE(doubled.size(), 100'000u);
    EXPECT_EQ(doubled.find_first_not_of('z'), std::string::npos);
}

TEST(QuillAssignments, SetDefineAndTheirVariants) {
    struct Case {
        std::string body;
        Vars vars;
        const char* name;
        std::string expect;
    } cases[] = {
        {"set a=(b)", {{"b", "(c)"}, {"c", "x"}}, "a", "x"},
        {"define a=(b)", {{"b", "x"}}, "a", "(b)"},
        {"set  x = 1 ", {}, "x", " 1"},
        {"set x=a=b", {}, "x", "a=b"},
        {"set x", {{"x", "kept"}}, "x", "kept"},  // no "=": nothing
        {"setvar (n)=(v)", {{"n", "target"}, {"v", "val"}}, "target", "val"},
        {"definevar (n)=(v)", {{"n", "target"}, {"v", "val"}}, "target", "(v)"},
        {"set (n)=v", {{"n", "target"}}, "(n)", "v"},  // set takes the name literally
        {"define d=" + std::string(1100, 'y'), {}, "d", std::string(998, 'y')},
        {"set x=1\nset X=2", {}, "x", "2"},
        {"free a, b", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, "b", ""},
        {"free a, b,,zz", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, "c", "3"},
    };
    for (const auto& c : cases) {
        Engine e;
        for (const auto& [n, v] : c.vars) e.Set(n, v);
        e.Run(c.body);
        EXPECT_EQ(e.Get(c.name), c.expect) << c.body;
    }
}

TEST(QuillAssignments, AReplacedVariableKeepsItsPlace) {
    Engine e;
    e.Set("a", "1");
    e.Set("B", "2");
    e.Set("b", "3");  // replaces B, so the next lookup still finds it
    EXPECT_EQ(e.Get("B"), "3");
    e.Run("free a");
    EXPECT_EQ(e.Get("a"), "");
    EXPECT_EQ(e.Get("b"), "3");
}

TEST(QuillAssignments, AssigningResultFollowsTheCurrentValue) {
    struct Case {
        const char* body;
        const char* expect;
    } cases[] = {
        {"set result=abc", "abc"},
        {"set Result=5", "arg"},  // the table entry changes, the current value does not
        {"define result=(x)", "(x)"},
        {"setvar (r)=r", "r"},
        {"count result=2*3", "6"},
        {"set other=(result)(result)\nreturn (other)", "argarg"},
    };
    for (const auto& c : cases) {
        Engine e;
        e.Set("r", "result");
        EXPECT_EQ(e.Run(c.body, "arg"), c.expect) << c.body;
        EXPECT_EQ(e.Get("result"), c.expect) << c.body;
    }
}

TEST(QuillCount, ComputesByTheOldOperatorOrder) {
    struct Case {
        std::string expr;
        std::string expect;
    } cases[] = {
        {"1+2", "3"},
        {"8/2*2", "2"},  // every "*" before any "/"
        {"7-2-1", "4"},
        {"-5+3", "-2"},
        {"5*-3", ""},
        {"1 2+3", "15"},  // blanks are skipped inside numbers
        {"abc", ""},
        {"10%4*2", "2"},
        {"7/2", "3"},
        {"-7/2", "-3"},  // "-" runs last: 0 - (7/2)
        {"0-7%3", "-1"},
        {"7/0", ""},
        {"7%0", ""},
        {"2147483647+1", "-2147483648"},
        {"65536*65536", "0"},
        {"4294967297", "4294967297"},  // a lone number is not computed
        {"4294967297+0", "1"},
        {"5+", ""},
        {"+5", ""},  // a leading "+" has no number on its left
        {"(n)+1", "42"},
        {"3.7*2", "74"},  // the point is skipped
        {std::string(201, '1'), "OUT LENGTH!"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Engine e;
        e.Set("n", "41");
        e.Run("count x=" + c.expr);
        EXPECT_EQ(e.Get("x"), c.expect) << c.expr;
    }
}

TEST(QuillCount, WithoutAnEqualsSignNothingHappens) {
    Engine e;
    e.Set("x", "kept");
    BoxRecorder boxes;
    EXPECT_EQ(e.Run("count x\ncount\nset y=1", "arg"), "arg");
    EXPECT_EQ(e.Get("x"), "kept");
    EXPECT_EQ(e.Get("y"), "1");
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
