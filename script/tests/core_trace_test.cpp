// The execution trace on the console, and the code page of the searches.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/win/console.h"
#include "platform/win/message_box.h"
#include "script/tests/quill_fixture.h"
#include "script/text.h"
#include "testing/console_capture.h"

namespace {
using quilltest::Engine;
using velotest::ConsoleCapture;

// The call starts with the value "in", which is written right after the opening line. "set
// result=out" changes that value, so "out" follows the statement, while "set same=1" leaves it
// alone and stands by itself. The comparison is exact down to line ends: \n after the procedure
// markers, \r\n after statements and values.
TEST(QuillTrace, WritesProcedureLinesAndChangedValues) {
    Engine e;
    ConsoleCapture console;
    e.Procedures("sub: p\nset result=out\nset same=1\nend;");
    EXPECT_EQ(e.Call("p", "in"), "out");
    EXPECT_EQ(console.Text(),
              "p --<<<<< \nin\r\n"
              "set result=out\r\nout\r\n"
              "set same=1\r\n"
              "out\r\n"  // the final value
              ">>>>>-- p\n");
}

// What the console had received when the script called its host.
ConsoleCapture* gConsole = nullptr;
std::string gSeenByHost;
// The host callback is a plain function pointer and can't capture, so the console reaches it
// through gConsole, which must be set before the script runs.
const char* SeeConsole(const char*, IStringList*) {
    gSeenByHost = gConsole->Text();
    return "";
}

TEST(QuillTrace, TheTraceIsWrittenOutWhenTheHostsCallReturns) {
    Engine e;
    ConsoleCapture console;
    gConsole = &console;
    e.q().SetExtProc(e.get(), SeeConsole);
    // inner has already ended when extern calls the host, so an empty gSeenByHost shows that
    // neither its statements nor its end marker caused a write.
    e.Procedures("sub: p\ncall inner\nextern host,x\nend;\nsub: inner\nset a=1\nend;");
    e.Call("p");
    // Line by line it would cost a write each; a nested procedure's end is not the
    // end of the host's call.
    EXPECT_EQ(gSeenByHost, "");
    std::string trace = console.Text();
    EXPECT_NE(trace.find(">>>>>-- inner\n"), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with(">>>>>-- p\n")) << trace;
}

TEST(QuillTrace, ABoxComesAfterTheTraceThatLedToIt) {
    Engine e;
    ConsoleCapture console;
    std::string seenByBox;
    auto previous = win::SetMessageBoxPresenter([&](const win::MessageBoxRequest&) {
        seenByBox = console.Text();
        return win::IDOK;
    });
    e.Procedures("sub: p\nset a=1\nShowMessage hello\nend;");
    e.Call("p");
    // The presenter outlives the engine and holds references to this test's locals, so the
    // previous one has to be back before they go.
    win::SetMessageBoxPresenter(previous);
    // There is no end marker yet, because the box opens while p is still running. Since p was
    // called without a value, none follows the opening line.
    EXPECT_EQ(seenByBox, "p --<<<<< \nset a=1\r\nShowMessage hello\r\n");
}

TEST(QuillTrace, BaseOptionDebugNoSwitchesTracingOff) {
    struct Case {
        const char* line;
        bool tracesAfter;
    } cases[] = {
        {"baseoption Debug=no", false},  {"baseoption DEBUG=NO", false},
        {"baseoption Debug = No", true},  // the value keeps its blank
        {"baseoption Debug=yes", true},  {"baseoption Other=no", true},
        {"baseoption Debug", true},
    };
    for (const auto& c : cases) {
        Engine e;
        ConsoleCapture console;
        // The marker comes after the option, so its line appears only if tracing is still on at
        // that point.
        e.Procedures(std::string("sub: p\n") + c.line + "\nset marker=1\nend;");
        e.Call("p");
        bool traced = console.Text().find("set marker=1") != std::string::npos;
        EXPECT_EQ(traced, c.tracesAfter) << c.line;
    }
}

TEST(QuillTrace, TheFinalValueIsWrittenEvenWithTracingOff) {
    Engine e;
    ConsoleCapture console;
    e.Procedures("sub: p\nbaseoption Debug=No\nset result=done\nend;");
    e.Call("p");
    EXPECT_EQ(console.Text(), "p --<<<<< \nbaseoption Debug=No\r\ndone\r\n>>>>>-- p\n");
}

TEST(QuillTrace, NothingIsWrittenWithoutAConsole) {
    Engine e;
    // A null stream means no console. Standard output is captured as well, to show that the trace
    // doesn't fall back to it.
    win::SetConsoleStream(nullptr);
    testing::internal::CaptureStdout();
    e.Procedures("sub: p\nset result=x\nend;");
    e.Call("p");
    win::ResetConsoleStream();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(QuillSearch, AMatchNeverStartsInsideACharacter) {
    using quill::CodePage;
    // Offsets count bytes. In the first text the characters are B8 E8 and B4 CA, so E8 B4 at
    // offset 1 would join the end of one to the start of the next and isn't found, while B4 CA is
    // found at 2. In UTF-8 the first character takes three bytes, which puts the second at 3.
    struct Case {
        std::string text, needle;
        CodePage cp;
        size_t expect;
    } cases[] = {
        {"\xB8\xE8\xB4\xCA", "\xE8\xB4", CodePage::kGbk936, std::string::npos},  // "歌词" in GBK
        {"\xB8\xE8\xB4\xCA", "\xB4\xCA", CodePage::kGbk936, 2},
        {"a\xB8\xE8", "\xE8", CodePage::kGbk936, std::string::npos},
        {"\xB4\xE8\xB4", "\xB4", CodePage::kGbk936, 0},
        {"歌词x", "\xAF", CodePage::kUtf8, std::string::npos},
        {"歌词x", "词", CodePage::kUtf8, 3},
        {"\xB8\xE8\xB4\xCA", "\xE8\xB4", CodePage::kUtf8, 1},  // not UTF-8: bytes stand alone
        {"abc", "", CodePage::kUtf8, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quill::Find(c.text, c.needle, c.cp), c.expect) << c.text << " / " << c.needle;
    }
}

}  // namespace
