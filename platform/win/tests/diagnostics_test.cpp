/*
 * Checks where diagnostic lines go, how the log file limits its size, and which folder holds a
 * program's state. The log tests open a real file in a temporary folder and read it and its ".1"
 * neighbour back after writing. Diagnostics and console text can share one stream, so their order
 * in the file is checked as well. Streams and environment variables belong to the whole process,
 * and the tests put them back.
 */
#include "platform/win/diagnostics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/win/console.h"
#include "platform/win/files.h"
#include "testing/temp_dir.h"
#include "testing/time_limit.h"

namespace {

using velotest::ReadFile;

// The console holds its text until a flush, yet "trace" must stand before the diagnostic line, so
// reporting has to push the console's text out first.
TEST(Diagnostics, ALineGoesToTheChosenStreamAfterTheConsoleTextBeforeIt) {
    velotest::TempDir dir;
    std::string path = dir.File("log");
    FILE* log = fopen(path.c_str(), "w");
    win::SetDiagnosticStream(log);
    win::SetConsoleStream(log);
    testing::internal::CaptureStderr();
    win::ConsoleWrite("trace\n");
    win::ReportFileProblem("/x/y.lrc", win::kEmptyFile);
    // A null stream drops lines, while a reset returns to standard error. Hence only the line
    // after the reset is captured.
    win::SetDiagnosticStream(nullptr);
    win::WriteDiagnosticLine("nowhere");
    win::ResetDiagnosticStream();
    win::WriteDiagnosticLine("standard error again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "standard error again\n");
    win::ResetConsoleStream();
    fclose(log);
    EXPECT_EQ(ReadFile(path), "trace\n /x/y.lrc Error,Empty file\n");
}

class LogFile : public ::testing::Test {
  protected:
    std::string Log() { return ReadFile(path_); }
    std::string Older() { return ReadFile(path_ + ".1"); }

    velotest::TempDir dir_;
    // Built from dir_, so it must be declared after it: members are initialised in the order of
    // declaration.
    std::string path_ = dir_.File("state/velo/velo.log");
    std::string why_;
};

// With a limit of 10, the 4 old bytes and 6 new ones just fit. The next 3 would make 13, so the
// full log becomes the ".1" file and a new one begins. The 25 bytes are cut into 10, 10 and 5,
// which pushes out "hi" and leaves 10 in the older file and 5 in the log.
TEST_F(LogFile, StartsAnewWhenAWriteWouldTakeItPastItsSize) {
    dir_.Write("state/velo/velo.log", "old\n");
    win::FilePtr log = win::OpenLogFile(path_, 10, why_);
    ASSERT_TRUE(log) << why_;
    // One after another, each write with the log and the older file it leaves.
    struct Step {
        std::string write, log, older;
    } steps[] = {
        {"12345\n", "old\n12345\n", ""},  // exactly the size: kept
        {"ab\n", "ab\n", "old\n12345\n"},
        {"cdefg\n", "ab\ncdefg\n", "old\n12345\n"},
        {"hi\n", "hi\n", "ab\ncdefg\n"},  // the older file replaced
        // Only a write larger than the whole log is cut, and never past the size.
        {std::string(25, 'z'), std::string(5, 'z'), std::string(10, 'z')},
    };
    for (const Step& step : steps) {
        // No flush follows, so the bytes must reach the file with the write itself.
        fwrite(step.write.data(), 1, step.write.size(), log.get());
        EXPECT_EQ(Log(), step.log) << step.write;
        EXPECT_EQ(Older(), step.older) << step.write;
    }
}

// The log starts 8 bytes short of its limit. "trace" and its line end take 6, and the diagnostic
// line doesn't fit in the last 2, so it opens the new log.
TEST_F(LogFile, DiagnosticsAndTheConsoleShareOneLogAndItsLimit) {
    dir_.Write("state/velo/velo.log", std::string(win::kLogFileMaxBytes - 8, '.'));
    win::FilePtr log = win::OpenLogFile(path_, win::kLogFileMaxBytes, why_);
    ASSERT_TRUE(log) << why_;
    win::SetDiagnosticStream(log.get());
    win::SetConsoleStream(log.get());
    win::ConsoleWrite("trace\n");
    win::ReportFileProblem("/a.lrc", "Is a directory");
    // Both streams let go of the log before its FilePtr closes it at the end of the test.
    win::ResetConsoleStream();
    win::ResetDiagnosticStream();
    EXPECT_EQ(Older(), std::string(win::kLogFileMaxBytes - 8, '.') + "trace\n");
    EXPECT_EQ(Log(), " /a.lrc Error,Is a directory\n");
}

// Opening a FIFO for writing normally waits for a reader, and none comes here, so each case runs
// under a time limit. The path below "plain" fails because a file can't serve as a folder; missing
// folders are created.
TEST_F(LogFile, OnlyARegularFileIsOpenedAndNothingWaitsForAReader) {
    std::string fifo = dir_.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string plain = dir_.Write("plain", "x");
    struct Case {
        std::string path;
        bool opens;
    } cases[] = {
        {fifo, false},
        {dir_.path().string(), false},
        {plain + "/velo.log", false},
        {dir_.File("new/folders/velo.log"), true},
    };
    for (const Case& c : cases) {
        int opened = velotest::RunWithin(5, [&] {
            std::string why;
            return win::OpenLogFile(c.path, 100, why) ? 1 : 0;
        });
        EXPECT_EQ(opened, c.opens ? 1 : 0) << c.path;
    }
    EXPECT_EQ(ReadFile(plain), "x");
}

TEST(StateFolder, FollowsXdgStateHomeElseTheHomeFolder) {
    // The value is copied, since a later setenv may invalidate the pointer getenv gave.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    std::optional<std::string> home = saved("HOME"), state = saved("XDG_STATE_HOME");
    struct Case {
        const char* state;
        std::string expect;
    } cases[] = {
        {"/s", "/s/velo"},
        {"relative", "/home/u/.local/state/velo"},  // not absolute: ignored
        {"", "/home/u/.local/state/velo"},
        {nullptr, "/home/u/.local/state/velo"},
    };
    setenv("HOME", "/home/u", 1);
    for (const Case& c : cases) {
        // Null stands for a variable that is not set, which is a different case from an empty one.
        if (c.state) {
            setenv("XDG_STATE_HOME", c.state, 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
        EXPECT_EQ(win::StateFolder(), c.expect) << (c.state ? c.state : "unset");
    }
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) {
            setenv(name, v->c_str(), 1);
        } else {
            unsetenv(name);
        }
    };
    // The checks above are EXPECTs, which don't leave the test, so a failed case still gets here.
    restore("HOME", home);
    restore("XDG_STATE_HOME", state);
}

}  // namespace
