/*
 * Checks how a command line is split into arguments and how programs are started from it. The
 * fixture's tests start real programs in a temporary folder and judge them by the files they
 * leave, polling because the children run on their own.
 */
#include "platform/win/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace win {
namespace {

namespace fs = std::filesystem;

TEST(Process, CommandLinesSplitByTheWindowsRules) {
    // Quotes group words, and a backslash before a quote makes the quote literal. Two backslashes
    // before a quote become one, and the quote still opens a group. Before any other character a
    // backslash stays, as in a\b.
    const struct {
        const char* line;
        std::vector<std::string> expect;
    } cases[] = {
        {"prog a  b", {"prog", "a", "b"}},
        {"\"C:/Program Files/x\" \"a b\"", {"C:/Program Files/x", "a b"}},
        {"p a\\\"b \\\\\"c d\"", {"p", "a\"b", "\\c d"}},
        {"p a\\b", {"p", "a\\b"}},
        {"p $(rm) ;x", {"p", "$(rm)", ";x"}},
        {"  ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expect) << c.line;
}

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the real name in place of the X's.
        char tmpl[] = "/tmp/quill-proc-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Waits for a file the child writes; children run on their own.
    std::string WaitForFile(const std::string& path) {
        // Up to 200 times 25 ms, five seconds in all.
        for (int i = 0; i < 200 && !fs::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // The file exists before its content is complete, so the writer gets a moment to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir;
};

TEST_F(ProcessTest, WinExecRunsTheCommandLineWithoutAShell) {
    EXPECT_TRUE(WinExec("touch \"" + dir + "/made by touch\" " + dir + "/;x"));
    // touch creates its files in order, so once the last exists the first does too.
    WaitForFile(dir + "/;x");
    EXPECT_TRUE(fs::exists(dir + "/made by touch"));
    EXPECT_TRUE(fs::exists(dir + "/;x"));  // ";" is no command separator
}

TEST_F(ProcessTest, ShellOpenHandsTheTargetToTheDesktopOpenerAsOneArgument) {
    // A stand-in opener first on PATH records its arguments.
    const std::string opener = dir + "/xdg-open";
    // Prints a bar after each argument, so the single bar expected at the end proves that blanks
    // and ";" did not split the address.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << dir << "/args\"\n";
    chmod(opener.c_str(), 0755);
    // Copied into a string, since setenv may invalidate the pointer getenv returned.
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
    const bool started = ShellOpen("http://x/?a=1&b=`id` ; rm");
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(started);
    EXPECT_EQ(WaitForFile(dir + "/args"), "http://x/?a=1&b=`id` ; rm|");
}

TEST(Process, ProgramsThatCannotStartAreReported) {
    EXPECT_FALSE(WinExec("/no/such/program arg"));
    EXPECT_FALSE(WinExec(""));
    EXPECT_EQ(SpawnDetached({}), -1);
}

}  // namespace
}  // namespace win
