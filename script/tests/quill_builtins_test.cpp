// The built-in functions as scripts reach them, inside brackets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "script/tests/quill_fixture.h"

namespace {
using quilltest::Engine;
using quilltest::TempDir;

TEST(QuillBuiltins, GiveTheirTextsInsideBrackets) {
    TempDir dir;
    const std::string file = dir.Write("five.txt", "12345");
    setenv("QUILL_TEST_ENV", "from env", 1);
    const std::string longName(100, 'n');
    // A negative start in _substr counts the end of the piece from the right, with -1 after the
    // last byte. For "abcdef", -3 puts the end at 6 - 3 + 1 = 4, and length 2 takes the two bytes
    // before it, "cd". Length -1 takes all there is: from the start to that end, or from a
    // positive start onward. With -9 the end falls before the text, so nothing is left.
    const struct {
        std::string text;
        std::string expect;
    } cases[] = {
        {"(_Cd65)", "A"},
        {"(_Cx41)", "A"},
        {"(_Cd0)", ""},
        {"(_Cd300)", ""},
        {"(_C)", ""},
        {"(_Cs5%%)", "5%"},
        {"(_strlen x)", "6"},
        {"(_strlen )", "0"},
        {"(_substr x 1,2)", "bc"},
        {"(_substr x 2,-1)", "cdef"},
        {"(_substr x -1,-1)", "abcdef"},
        {"(_substr x -2,-1)", "abcde"},
        {"(_substr x -3,2)", "cd"},
        {"(_substr x -9,2)", ""},
        {"(_substr x)", ""},
        {"(_safe y)", "(x)"},
        {"(y)", "abcdef"},
        {"(_safe  x)", ""},                    // a blank in front is part of the name
        {"(_safe " + longName + "x)", "cut"},  // names are cut to 100 bytes
        {"(_upper x)", "ABCDEF"},
        {"(_lower u)", "abc\xE6\xAD\x8C"},
        {"(_reverse x)", "fedcba"},
        {"(_getenv QUILL_TEST_ENV)", "from env"},
        {"(_getenv QUILL_TEST_UNSET)", ""},
        {"(_call twice)", "argarg"},
        {"(_call nosuch)", ""},
        {"(_filesize " + file + ")", "5"},
        {"(_filesize " + dir.File("none") + ")", "-1"},
        {"(_filesize )", ""},
        {"(_getfileinfo " + dir.File("none") + ")", ""},
        {"(_Tm%%)", "%"},
    };
    for (const auto& c : cases) {
        // A new engine for each case keeps variables set by one built-in from reaching the next.
        // The value "arg" is there for _call, which hands the current value on to twice.
        Engine e;
        e.Procedures("sub: twice\nreturn (result)(result)\nend;\n");
        e.Set("x", "abcdef");
        // y holds a reference, which tells _safe from a plain lookup: _safe gives the stored
        // "(x)", while (y) goes on to "abcdef".
        e.Set("y", "(x)");
        e.Set("u", "ABC\xE6\xAD\x8C");
        e.Set(longName, "cut");
        EXPECT_EQ(e.Run("return " + c.text, "arg"), c.expect) << c.text;
    }
}

TEST(QuillBuiltins, FileInfoSetsItsVariables) {
    TempDir dir;
    const std::string file = dir.Write("i.txt", "1234567");
    Engine e;
    const std::string m = e.Run("return (_getfileinfo " + file + ")");
    EXPECT_TRUE(std::regex_match(m, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << m;
    // The bracket itself yields the modification time, the same text that is stored in
    // getfileinfo.m.
    EXPECT_EQ(e.Get("getfileinfo.m"), m);
    EXPECT_EQ(e.Get("getfileinfo.size"), "7");
    EXPECT_EQ(e.Get("getfileinfo.result"), "OK");
    // The second call runs on the same engine, so the error must replace the "OK" left by the
    // first.
    e.Run("return (_getfileinfo " + dir.File("gone") + ")");
    EXPECT_EQ(e.Get("getfileinfo.result"), "ERROR: GetFileInfo : " + dir.File("gone"));
}

}  // namespace
