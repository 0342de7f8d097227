#include "platform/win/console.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

TEST(Console, ColoursBecomeAnsiEscapesOnATerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    FILE* terminal = fdopen(slave, "w");
    win::SetConsoleStream(terminal);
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
        win::ConsoleWrite(c.attribute, "x");
        std::string expect = std::string(c.escape) + "x\x1b[0m";
        std::string got(expect.size(), '\0');
        size_t n = 0;
        while (n < got.size()) {
            ssize_t r = read(master, got.data() + n, got.size() - n);
            ASSERT_GT(r, 0);
            n += static_cast<size_t>(r);
        }
        EXPECT_EQ(got, expect) << c.attribute;
    }
    win::ResetConsoleStream();
    fclose(terminal);
    close(master);
}

TEST(Console, AFileGetsTheTextWithoutEscapes) {
    FILE* file = tmpfile();
    win::SetConsoleStream(file);
    EXPECT_TRUE(win::HasConsole());
    win::ConsoleWrite(12, "line");
    win::ConsoleWrite("\r\n");
    rewind(file);
    char buf[64] = {};
    EXPECT_EQ(fread(buf, 1, sizeof buf, file), 6u);
    EXPECT_STREQ(buf, "line\r\n");
    win::SetConsoleStream(nullptr);
    EXPECT_FALSE(win::HasConsole());
    win::ResetConsoleStream();
    fclose(file);
}

}  // namespace
