// Script files, sections, the procedure collector and variable lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "script/tests/quill_fixture.h"
#include "testing/time_limit.h"

namespace {
using quilltest::Engine;
using quilltest::TempDir;

// Returns the number of source lines the engine holds after the load, not just those of this file,
// so tests that check one file's count need a new engine.
int LoadScript(Engine& e, const std::string& path, const char* begin = "<search>",
               const char* end = "</search>") {
    return e.q().LoadScript(e.get(), path.c_str(), begin, end);
}

// Picks procedures and variables out of the source that is already loaded, so it has to come after
// LoadScript.
void LoadAll(Engine& e) {
    e.q().LoadProcedures(e.get(), "<过程>", "</过程>");
    e.q().LoadVariables(e.get(), "<变量>", "</变量>", "");
}

TEST(QuillLoading, TheEngineStyleFileGivesItsSourceLinesAndProcedure) {
    TempDir dir;
    std::string path = dir.Write("SmartSearch.dat",
                                 "<search>\n<过程>\nsub: a\nset x=1\nend;\n</过程>\n</search>\n");
    Engine e;
    // The rest of the "<search>" line is an empty first line; nothing follows "</过程>".
    EXPECT_EQ(LoadScript(e, path), 6);
    LoadAll(e);
    e.Call("a");
    EXPECT_EQ(e.Get("x"), "1");
    // Loads append: the same file again doubles the source lines.
    EXPECT_EQ(LoadScript(e, path), 12);
}

TEST(QuillLoading, UnreadableAndEmptyFilesLoadNothing) {
    TempDir dir;
    // One engine serves all the loads, and the count is a running total, so a line kept from the
    // missing file would make the next zero fail.
    Engine e;
    std::string missing = dir.File("missing.dat");
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadScript(e, missing), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " " + missing + " Error,No such file or directory\n");
    // A folder opens here but can't be read: the same failure.
    std::string folder = dir.File("folder.dat");
    std::filesystem::create_directory(folder);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadScript(e, folder), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " " + folder + " Error,Is a directory\n");
    EXPECT_EQ(LoadScript(e, dir.Write("empty.dat", "")), 0);
    // Devices and FIFOs are no scripts: refused before a read can block or never end.
    std::string fifo = dir.File("fifo.dat");
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never reaches an end.
    // The time limit turns such a hang into a failed test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(velotest::RunWithin(5, [&] { return LoadScript(e, path); }), 0) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  " " + path + " Error,Not a regular file\n");
    }
    // A file over the 256 MiB a script may hold is refused unread (a sparse one here).
    std::string huge = dir.Write("huge.dat", "<search>\nset x=1\n</search>");
    // One byte over the limit. The text in front holds a complete region with a line in it, so the
    // size is the only reason for a count of zero.
    ASSERT_EQ(truncate(huge.c_str(), (off_t{256} << 20) + 1), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(velotest::RunWithin(5, [&] { return LoadScript(e, huge); }), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " " + huge + " Error,File too large\n");
    // A region with no line in it.
    EXPECT_EQ(LoadScript(e, dir.Write("tags.dat", "<search></search>")), 0);
}

TEST(QuillLoading, RegionTagsThatAreMissingMeanTheWholeText) {
    // A missing begin tag means from the start and a missing end tag means to the end. In the last
    // case the end tag stands before the begin tag and is passed over, which leaves the empty rest
    // of the tag line and "y".
    struct Case {
        const char* text;
        const char* begin;
        const char* end;
        int lines;
    } cases[] = {
        {"a\nb\nc\n", "<search>", "</search>", 3},
        {"a\n<search>\nb\n", "<search>", "</search>", 2},  // "" and b
        {"a\n</search>\nb\n", "<search>", "</search>", 1},
        {"a\nb", "", "", 2},
        {"</search>x<search>\ny\n", "<search>", "</search>", 2},  // end only counts after begin
    };
    TempDir dir;
    for (const auto& c : cases) {
        Engine e;
        EXPECT_EQ(LoadScript(e, dir.Write("s.dat", c.text), c.begin, c.end), c.lines) << c.text;
    }
}

TEST(QuillLoading, AScriptInTheLegacyCodePageIsReadAsUtf8) {
    TempDir dir;
    // "<过程>" and "</过程>" and a value in GBK bytes.
    std::string text =
        "<\xB9\xFD\xB3\xCC>\nsub: a\nset x=\xB8\xE8\xB4\xCA\nend;\n</\xB9\xFD\xB3\xCC>\n";
    Engine e;
    // Empty tags take the whole file. LoadAll then searches with UTF-8 tags, which match only if
    // these bytes were converted while loading.
    ASSERT_GT(LoadScript(e, dir.Write("gbk.dat", text), "", ""), 0);
    LoadAll(e);
    e.Call("a");
    EXPECT_EQ(e.Get("x"), "歌词");
}

TEST(QuillLoading, SectionsAreGatheredAndTheirTagLinesLeftOut) {
    TempDir dir;
    // A tag line may be indented and carry further text, and the whole line is left out. The last
    // procedure section has no end tag, so it takes in the "<变量>" line and "v2=y" as well; they
    // follow an "end;" and belong to no procedure.
    std::string path = dir.Write("s.dat",
                                 "sub: outside\nset o=1\nend;\n"
                                 "  <过程> trailing text\n"
                                 "   sub: one\n\tset a=1\nend;\n"
                                 "</过程>\n"
                                 "<变量>\nv1=x\nnot a variable\n</变量>\n"
                                 "<过程>\nsub: two\nset b=2\nend;\n"  // no end tag: to the end
                                 "<变量>\nv2=y\n");
    Engine e;
    LoadScript(e, path, "", "");
    LoadAll(e);
    e.Call("one");
    e.Call("two");
    e.Call("outside");
    EXPECT_EQ(e.Get("a"), "1");
    EXPECT_EQ(e.Get("b"), "2");
    EXPECT_EQ(e.Get("o"), "");  // outside any section
    EXPECT_EQ(e.Get("v1"), "x");
    // Variable sections are found on their own, even inside an unclosed procedure one.
    EXPECT_EQ(e.Get("v2"), "y");
}

TEST(QuillLoading, LoadFromTextCountsItsLinesAndLeavesTheSource) {
    Engine e;
    // Lines that define nothing are counted too, the blank one included. The 0 selects variables,
    // and the last argument is put in front of each name, so "x" becomes "p.x".
    EXPECT_EQ(e.q().LoadFromText(e.get(), "a\n\nb\n", 0, ""), 3);
    EXPECT_EQ(e.q().LoadFromText(e.get(), "", 0, ""), 0);
    EXPECT_EQ(e.q().LoadFromText(e.get(), "x=1\r\ny=2", 0, "p."), 2);
    EXPECT_EQ(e.Get("p.x"), "1");
    EXPECT_EQ(e.Get("p.y"), "2");
}

TEST(QuillLoading, VariableLinesKeepBlanksAroundTheirEqualsSign) {
    // The cut is at the first equals sign, so "a=b=c" gives "a" the value "b=c". For "x = 5" the
    // name is found as "x", while the blank after the sign stays in the value. A line without a
    // name or without a value defines nothing.
    struct Case {
        const char* line;
        const char* name;
        const char* value;  // nullptr: nothing defined
    } cases[] = {
        {"x = 5", "x", " 5"}, {"  x=5  ", "x", "5"}, {"x=", "x", nullptr},
        {"=5", "", nullptr},  {"a=b=c", "a", "b=c"}, {"no equals", "no equals", nullptr},
    };
    for (const auto& c : cases) {
        Engine e;
        e.q().LoadFromText(e.get(), c.line, 0, "");
        // A name that was never defined reads as an empty text, so both outcomes can be compared
        // in the same way.
        std::string expect = c.value ? c.value : "";
        EXPECT_EQ(e.Get(c.name), expect) << c.line;
        if (!c.value) {
            e.Set("probe", "1");
            EXPECT_EQ(e.q().LoadFromText(e.get(), "", 0, ""), 0);
        }
    }
}

// Procedures: each case loads its texts in turn and calls the procedures named.
TEST(QuillLoading, TheProcedureCollectorReplacesDropsAndKeepsProcedures) {
    // An expected "" means that no procedure was found, while "arg" means that one ran and set
    // nothing. Loading "A" removes "a", but a call to "a" does not find "A". The open "a" has no
    // "end;", so its run goes on into the lines of "b" with x already 1, which gives "1b". The
    // blank after "sub: a " does not become part of the name.
    struct Case {
        const char* name;
        std::vector<std::string> loads;
        const char* call;
        const char* expect;  // the result of calling it with the argument "arg"
    } cases[] = {
        {"indented body lines are trimmed", {"  sub: a\n\t  set result=x\n  end;"}, "a", "x"},
        {"a redefinition replaces the earlier one",
         {"sub: a\nset result=old\nend;", "sub: a\nset result=new\nend;"},
         "a",
         "new"},
        {"an empty procedure is dropped and removes the earlier one",
         {"sub: a\nset result=old\nend;", "sub: a\nend;"},
         "a",
         ""},
        {"removal ignores case but lookup does not",
         {"sub: a\nset result=old\nend;", "sub: A\nset result=new\nend;"},
         "a",
         ""},
        {"the upper-case one is found by its own name",
         {"sub: a\nset result=old\nend;", "sub: A\nset result=new\nend;"},
         "A",
         "new"},
        {"lines before the first header are dropped", {"set result=x\nsub: a\nend;"}, "a", ""},
        {"a header without body or terminator gets one", {"sub: a"}, "a", "arg"},
        {"an open procedure runs into the next one",
         {"sub: a\nset x=1", "sub: b\nset result=(x)b\nend;"},
         "a",
         "1b"},
        {"a header inside an open body is a body line that lookup still finds",
         {"sub: a\nset x=2\nsub: b\nset result=(x)b\nend;"},
         "b",
         "b"},
        {"a terminator only has to begin with end;",
         {"sub: a\nset result=x\nend; of a\nset result=y"},
         "a",
         "x"},
        {"the name is matched exactly, blanks included", {"sub: a \nset result=x\nend;"}, "a", "x"},
        {"blank lines are no body, so the procedure is dropped", {"sub: a\n\n\nend;"}, "a", ""},
    };
    for (const auto& c : cases) {
        Engine e;
        // The texts are loaded in order into one engine, so a later one can replace, remove or
        // continue what an earlier one left.
        for (const auto& text : c.loads) e.Procedures(text);
        EXPECT_EQ(e.Call(c.call, "arg"), c.expect) << c.name;
    }
}

TEST(QuillLoading, ListsLoadLikeTextAndClearsEmptyTheStores) {
    Engine e;
    IStringList* list = nullptr;
    ASSERT_EQ(NEW_quill("cbList", reinterpret_cast<void**>(&list)), 1);
    for (const char* s : {"sub: p", "set result=(g.v)!", "end;"}) list->lpVtbl->Add(list, s);
    // The 1 selects procedures. The result is 0 although the lines are taken in, so only the call
    // below proves the load.
    EXPECT_EQ(e.q().LoadFromList(e.get(), list, 1, ""), 0);
    list->lpVtbl->Clear(list);
    list->lpVtbl->Add(list, "v=listed");
    e.q().LoadFromList(e.get(), list, 0, "g.");
    // The list is emptied, refilled and released before the procedure is called, so the engine
    // must not depend on it by then. The prefix turns "v" into "g.v", and the call gives
    // "listed!".
    list->lpVtbl->Release(list);
    EXPECT_EQ(e.Call("p"), "listed!");

    e.q().ClearProcedures2(e.get());
    EXPECT_EQ(e.Call("p"), "");
    // The procedure is loaded again so that the second clearing slot has something to remove.
    e.Procedures("sub: p\nset result=again\nend;");
    e.q().ClearProcedures(e.get());
    EXPECT_EQ(e.Call("p"), "");

    TempDir dir;
    LoadScript(e, dir.Write("s.dat", "sub: s\nset result=src\nend;\n"), "", "");
    // Clearing comes between loading the file and collecting from it. Had any source line
    // survived, the call would return "src".
    e.q().ClearSource(e.get());
    e.q().LoadProcedures(e.get(), "", "");
    EXPECT_EQ(e.Call("s"), "");
}

}  // namespace
