/*
 * Checks what the console writer sends to a terminal and to a plain file, and when. Each test
 * points the console at a stream it owns, writes, and reads the other end. The stream is shared by
 * the whole process, so each test resets it before its own stream closes.
 */
#include "platform/win/console.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/pseudo_terminal.h"
#include "testing/temp_dir.h"

namespace {

// The console back to its default before the terminal goes.
class ConsoleOnTerminal : public velotest::PseudoTerminal {
  public:
    ConsoleOnTerminal() { win::SetConsoleStream(stream()); }
    // A derived destructor runs before its base's, so the stream is still open here.
    ~ConsoleOnTerminal() { win::ResetConsoleStream(); }
};

// The low four bits are the text colour, the high four the background. 129 is 8 * 16 + 1: blue
// text gives 34, bright black behind it gives 100. Red is 4 here but 1 in ANSI, so 12 (8 + 4)
// becomes 91.
TEST(Console, ColoursBecomeAnsiEscapesOnATerminal) {
    ConsoleOnTerminal terminal;
    ASSERT_TRUE(terminal);
    struct Case {
        WORD attribute;
        const char* escape;
    } cases[] = {
        {12, "\x1b[0;91m"},       // bright red
        {14, "\x1b[0;93m"},       // yellow
        {10, "\x1b[0;92m"},       // bright green
        {13, "\x1b[0;95m"},       // bright magenta
        {129, "\x1b[0;34;100m"},  // blue on grey
        {1, "\x1b[0;34m"},
    };
    for (const auto& c : cases) {
        win::ConsoleWrite(c.attribute, "x\n");
        EXPECT_EQ(terminal.Written(), std::string(c.escape) + "x\n\x1b[0m") << c.attribute;
    }
}

TEST(Console, ATerminalGetsEachLineWhenItEnds) {
    ConsoleOnTerminal terminal;
    ASSERT_TRUE(terminal);
    win::ConsoleWrite("part of ");
    win::ConsoleWrite("a line");
    // Text without a line end is held back, and both pieces come out together with it.
    EXPECT_EQ(terminal.Written(50), "");
    win::ConsoleWrite("\r\n");
    EXPECT_EQ(terminal.Written(), "part of a line\r\n");
}

TEST(Console, AFileGetsTheTextWithoutEscapesWhenItIsFlushed) {
    velotest::TempDir dir;
    std::string first = dir.File("first"), second = dir.File("second");
    FILE* file = fopen(first.c_str(), "w");
    win::SetConsoleStream(file);
    EXPECT_TRUE(win::HasConsole());
    win::ConsoleWrite(12, "line");
    win::ConsoleWrite("\r\n");
    EXPECT_EQ(velotest::ReadFile(first), "");
    win::FlushConsole();
    EXPECT_EQ(velotest::ReadFile(first), "line\r\n");
    // Text written for one stream never lands in the next.
    win::ConsoleWrite("more");
    FILE* next = fopen(second.c_str(), "w");
    // Changing the stream first delivers the pending "more" to the old one.
    win::SetConsoleStream(next);
    EXPECT_EQ(velotest::ReadFile(first), "line\r\nmore");
    win::ConsoleWrite("x");
    win::SetConsoleStream(nullptr);
    EXPECT_FALSE(win::HasConsole());
    EXPECT_EQ(velotest::ReadFile(second), "x");
    win::ConsoleWrite("nowhere");
    win::FlushConsole();
    win::ResetConsoleStream();
    fclose(file);
    fclose(next);
    // Read again after fclose, which would have written out anything still buffered in either
    // file.
    EXPECT_EQ(velotest::ReadFile(first), "line\r\nmore");
    EXPECT_EQ(velotest::ReadFile(second), "x");
}

}  // namespace
