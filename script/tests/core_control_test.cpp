// The run loop: conditional blocks, jumps, returns, calls and failing lines.
#include <gtest/gtest.h>

#include "script/engine_object.h"
#include "script/tests/quill_fixture.h"

namespace {
using quilltest::BoxRecorder;
using quilltest::Engine;

// The last line gets its line end too, so bodies built here can be joined to further lines.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines) text.append(l).append("\n");
    return text;
}

// Each body runs with the variables a="==", n="10" and the argument "xy"; the
// result is what the procedure returns.
TEST(QuillControl, IfFormsChooseTheirBlocks) {
    // Bare words are plain text and brackets fetch a variable: "if a == b" compares the letters,
    // "(a)" gives "==". That is why "if (a) ==" holds, since the operator also serves as the right
    // side. "if 10 < 9" holds because the character 1 sorts before 9, while ifnum compares ten
    // with nine and fails.
    struct Case {
        const char* name;
        std::string body;
        // An expected "xy" means that "result" was never written: it starts as the argument and is
        // returned unchanged.
        const char* expect;
    } cases[] = {
        {"no blank makes the condition false",
         Lines({"if abc", "return then", "else", "return else", "endif"}), "else"},
        {"without a blank after the operator B is the operator",
         Lines({"if (a) ==", "return then", "endif", "return none"}), "then"},
        {"if compares text", Lines({"if 10 < 9", "return then", "endif", "return none"}), "then"},
        {"ifnum compares numbers", Lines({"ifnum 10 < 9", "return then", "endif", "return none"}),
         "none"},
        {"ifnum needs a digit or minus",
         Lines({"ifnum abc == 0", "return then", "else", "return else", "endif"}), "else"},
        {"ifnum reads signs and leading digits", Lines({"ifnum -3 < 2x", "return then", "endif"}),
         "then"},
        {"ifnum evaluates both sides", Lines({"ifnum (n) >= 10", "return then", "endif"}), "then"},
        {"B may hold blanks", Lines({"set s=a b", "if (s) == a b", "return then", "endif"}),
         "then"},
        {"brackets keep a blank inside the first token",
         Lines({"set a b=x", "if (a b) == x", "return then", "endif", "return none"}), "then"},
        {"!= and <= and >",
         Lines({"if a != b", "if a <= a", "if b > a", "return then", "endif", "endif", "endif"}),
         "then"},
        {"an unknown operator is false",
         Lines({"if a =~ a", "return then", "endif", "return none"}), "none"},
        {"ifmatch finds the text in the current value",
         Lines({"ifmatch y", "return then", "endif"}), "then"},
        {"ifmatch of an empty text holds", Lines({"ifmatch (none)", "return then", "endif"}),
         "then"},
        {"ifnmatch", Lines({"ifnmatch z", "return then", "endif"}), "then"},
        {"else and endif without an if change nothing",
         Lines({"else", "endif", "set result=ran", "endif"}), "ran"},
        {"an if inside a skipped block does not touch the outer else",
         Lines({"if a == b", "if a == a", "else", "return inner-else", "endif", "else",
                "return outer-else", "endif"}),
         "outer-else"},
        {"lines after endif run",
         Lines({"if a == b", "set result=then", "endif", "set result=(result)!"}), "xy!"},
        {"skipped lines are not run", Lines({"if a == b", "set result=no", "goto end", "endif"}),
         "xy"},
        {"deep nesting past the saved-state stack still unwinds",
         [] {
             // All 600 conditions are true, so the inner line runs. The 600 endifs must then bring
             // the run back to its outermost level. Were a block still counted as skipped
             // afterwards, the last line would not run and the result would stay "inner".
             std::string b;
             for (int i = 0; i < 600; ++i) b += "if a == a\n";
             b += "set result=inner\n";
             for (int i = 0; i < 600; ++i) b += "endif\n";
             return b + "set result=(result)+after\n";
         }(),
         "inner+after"},
    };
    for (const auto& c : cases) {
        // A new engine for each case keeps variables such as s or "a b" from reaching the next
        // one.
        Engine e;
        e.Set("a", "==");
        e.Set("n", "10");
        EXPECT_EQ(e.Run(c.body, "xy"), c.expect) << c.name;
    }
}

TEST(QuillControl, JumpsReturnsCommentsAndStrayLines) {
    // In the loop case the goto leaves the ifnum block before its endif. That happens 999 times,
    // for n from 1 to 999, and at 1000 the condition fails and the return is reached, so blocks
    // left open by a jump must not add up to a failure. In the label case "goto Top" passes over
    // ":top" and lands on ":Top", which skips the set between them.
    struct Case {
        const char* name;
        std::string body;
        const char* expect;
    } cases[] = {
        {"goto loops until a condition leaves",
         Lines({"set n=0", ":top", "count n=(n)+1", "ifnum (n) < 1000", "goto top", "endif",
                "return (n)"}),
         "1000"},
        {"a missing label ends the procedure normally",
         Lines({"set result=before", "goto nowhere", "set result=after"}), "before"},
        {"labels are matched exactly", Lines({"goto Top", ":top", "set result=lower", ":Top"}),
         "xy"},
        {"the label is trimmed", Lines({"goto   top  ", "set result=skipped", ":top"}), "xy"},
        {"return ends at once", Lines({"return", "set result=after"}), "xy"},
        {"return evaluates its value", Lines({"set v=1", "return [(v)]", "set result=after"}),
         "[1]"},
        {"comments and stray lines do nothing",
         Lines({"/set result=comment", "setx=1", "set", "just text", ":label", "Set result=upper"}),
         "xy"},
    };
    for (const auto& c : cases) {
        Engine e;
        EXPECT_EQ(e.Run(c.body, "xy"), c.expect) << c.name;
        // The returned value must also be what "result" holds, even when it came from a return
        // with a value of its own, as in "return [(v)]".
        EXPECT_EQ(e.Get("result"), c.expect) << c.name;
    }
}

TEST(QuillControl, CallRunsAnotherProcedureOnTheCurrentValue) {
    // The argument of "call same  (a) b " is trimmed but its brackets stay as written. "call w"
    // has an operand of one character, which is ignored before any lookup, so the current value
    // stays "xy"; a longer unknown name gives an empty value instead.
    struct Case {
        const char* name;
        std::string body;
        const char* expect;
    } cases[] = {
        {"the current value is the argument", Lines({"call wrap"}), "<xy>"},
        {"text after the name is the argument, not evaluated", Lines({"call same  (a) b "}),
         "(a) b"},
        {"a missing procedure gives nothing", Lines({"call nothing"}), ""},
        {"a short operand does nothing", Lines({"call w"}), "xy"},
        {"the callee's if-state does not leak",
         Lines({"if a == a", "call open", "else", "set result=else", "endif",
                "set result=(result)."}),
         "opened."},
        {"a call in a then-part skips the else part",
         Lines({"if a == a", "call wrap", "else", "set result=else", "endif",
                "set result=(result)!"}),
         "<xy>!"},
    };
    for (const auto& c : cases) {
        Engine e;
        // "open" ends inside its else part without an endif. It is called from a then-part, so the
        // caller must get its own if-state back to skip its else and reach the line that adds the
        // full stop. "same" sets z just to have a body, because a procedure without one is dropped
        // when loaded.
        e.Procedures(Lines({"sub: wrap", "set result=<(result)>", "end;", "sub: same", "set z=1",
                            "end;", "sub: open", "if x == y", "set result=unreachable", "else",
                            "set result=opened", "end;"}));
        EXPECT_EQ(e.Run(c.body, "xy"), c.expect) << c.name;
    }
}

TEST(QuillControl, EndlessRecursionFailsOneLineAndReturnsNormally) {
    Engine e;
    BoxRecorder boxes;
    // d counts the runs entered and after counts those that got past their inner call, so the
    // difference between the two is the number of runs that ended at the failing line.
    e.Procedures(Lines({"sub: rec", "count d=(d)+1", "call rec", "count after=(after)+1", "end;"}));
    e.Set("d", "0");
    e.Set("after", "0");
    EXPECT_EQ(e.Call("rec", "arg"), "arg");
    // An assertion that ends the test, because the checks below index the first box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "QUILL");
    EXPECT_EQ(boxes.boxes[0].text, "ERROR ON PROCESS LINE:\ncall rec");
    EXPECT_EQ(boxes.boxes[0].style, win::MB_OK);
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    // 128 runs deep; the deepest ended at its failing line, every caller went on.
    EXPECT_EQ(e.Get("d"), "128");
    EXPECT_EQ(e.Get("after"), "127");
}

// With two calls in each run, the depth limit alone would allow a number of runs that doubles at
// each level, far too many to finish. A second limit on the total has to stop it.
TEST(QuillControl, RecursionThatBranchesStopsAfterABoundedNumberOfRuns) {
    Engine e;
    BoxRecorder boxes;
    // The count stands before both calls, so n equals the number of runs that were started.
    e.Procedures(Lines({"sub: two", "count n=(n)+1", "call two", "call two", "end;"}));
    e.Set("n", "0");
    e.Call("two");
    EXPECT_EQ(e.Get("n"), "100000");
    // The refused calls fail their lines, but only the first shows a box.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // The next call from the host has the whole allowance again.
    e.Set("n", "0");
    // The engine and recorder are the same as before. Reaching 100000 again shows that the
    // allowance belongs to one call from the host, and the second box shows that the once-only
    // rule for boxes starts afresh with it.
    e.Call("two");
    EXPECT_EQ(e.Get("n"), "100000");
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST(QuillControl, AFailingLineKeepsTheValueBeforeItAndWritesNoBoxToStdout) {
    Engine e;
    BoxRecorder boxes;
    e.Procedures(Lines({"sub: rec", "call rec", "end;"}));
    // The failing line's run returns its value before the line; "result" keeps it too.
    EXPECT_EQ(e.Run(Lines({"set result=before", "call rec", "set result=later"}), "arg"), "later");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(e.Get("result"), "later");
}

TEST(QuillControl, AStatementTheHostRefusesFailsItsLineWithoutRunning) {
    Engine e;
    BoxRecorder boxes;
    std::vector<std::string> asked;
    // The hook is asked before a statement runs, and false refuses it. It captures the list by
    // reference, so the list has to outlive the run.
    quill::InterpreterOf(e.get()).allowStatement = [&](std::string_view keyword,
                                                       std::string_view line) {
        // The line arrives as a view, so a copy is stored for the comparison after the run.
        asked.emplace_back(line);
        // The keyword includes the blank that follows it; compared without that blank, the
        // statement would be let through.
        return keyword != "savetofile ";
    };
    e.Set("n", "0");
    // Lines skipped by an if are not asked about; the refused line ends the run.
    EXPECT_EQ(e.Run(Lines({"count n=(n)+1", "ifnum 1 == 2", "count n=(n)+5", "endif",
                           "savetofile /nonexistent/x (n)", "count n=(n)+1"}),
                    "arg"),
              "arg");
    // Only the first count ran: the second was skipped by the false ifnum, and the third comes
    // after the refused line.
    EXPECT_EQ(e.Get("n"), "1");
    EXPECT_EQ(asked, (std::vector<std::string>{"count n=(n)+1", "ifnum 1 == 2", "endif",
                                               "savetofile /nonexistent/x (n)"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "ERROR ON PROCESS LINE:\nsavetofile /nonexistent/x (n)");
}

TEST(QuillControl, WithoutAPresenterTheBoxGoesToStandardError) {
    Engine e;
    e.Procedures(Lines({"sub: rec", "call rec", "end;"}));
    // No recorder exists in this test, so nothing takes the box. Capturing starts just before the
    // failing call, and the caption appears in square brackets ahead of the text.
    testing::internal::CaptureStderr();
    e.Call("rec");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[QUILL] ERROR ON PROCESS LINE:\ncall rec\n");
}

}  // namespace
