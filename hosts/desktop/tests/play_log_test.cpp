// Where `velo play` puts diagnostics: its log in the state folder, or standard error
// with --verbose; never standard output, where the view draws.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/win/diagnostics.h"
#include "testing/pseudo_terminal.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

using velotest::ReadFile;

// Plays a song whose lyric is empty, which yields exactly one known error line, and checks where
// that line ends up. Play directs the state folder into the temporary folder and standard error to
// a path the test picks; Errors and Log then filter the two places down to error lines. Tests that
// need an unusable log prepare the state folder before they call Play.
class PlayLog : public ::testing::Test {
  protected:
    PlayLog() {
        dir_.Write("song.mp3", "x");
        lyric_ = dir_.Write("song.lrc", "");  // an empty lyric is a file error
        // The whole expected line with its newline, so comparing it with a filtered log also
        // proves that the line occurs just once.
        line_ = " " + lyric_ + " Error,Empty file\n";
    }
    // Runs velo play on the song with args; standard error goes to errTo.
    velotest::CommandResult Play(const std::string& args, const std::string& errTo) {
        // The redirection empties a regular file first, so err holds the latest run only. A run
        // that hangs is ended by timeout, and its exit code is then not 0.
        return velotest::RunCommand("cd " + dir_.path().string() + " && XDG_STATE_HOME=" + state_ +
                                    " VELO_WINDIR=" + dir_.File("settings") +
                                    " timeout 20 " VELO_BIN_DIR "/velo play song.mp3 --at 0 " +
                                    args + " 2>" + errTo);
    }
    std::string Errors() { return ErrorLines(ReadFile(dir_.File("err"))); }
    std::string Log() { return ErrorLines(ReadFile(log_)); }
    // The diagnostic lines of a log; the script's console writes there too.
    static std::string ErrorLines(const std::string& text) {
        std::string lines;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            // An error line starts with a space and has " Error," before its end. When the text
            // has no further match, find returns npos, which is never below end.
            if (text.compare(at, 1, " ") == 0 && text.find(" Error,", at) < end) {
                lines += text.substr(at, end - at);
            }
            at = end;
        }
        return lines;
    }

    // Must stay ahead of the members below: state_ is built from dir_, and log_ from state_, in
    // the order of declaration.
    velotest::TempDir dir_;
    std::string state_ = dir_.File("state");
    std::string log_ = state_ + "/velo/velo.log";
    std::string lyric_, line_;
};

TEST_F(PlayLog, AFileErrorGoesToTheLogOrWithVerboseToStandardError) {
    velotest::CommandResult run = Play("", dir_.File("err"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.find("Error,"), std::string::npos) << run.out;
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Log(), line_);

    run = Play("--verbose", dir_.File("err"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.find("Error,"), std::string::npos) << run.out;
    EXPECT_EQ(Errors(), line_);
    EXPECT_EQ(Log(), line_);  // nothing more
}

TEST_F(PlayLog, TheLogStartsAnewWhenItWouldPassItsLimit) {
    // Leaves room for 10 bytes, fewer than the error line needs, so the next write would pass the
    // limit. The old text must then be found whole in velo.log.1.
    const std::string old(win::kLogFileMaxBytes - 10, '.');
    dir_.Write("state/velo/velo.log", old);
    EXPECT_EQ(Play("", dir_.File("err")).exitCode, 0);
    EXPECT_EQ(ReadFile(log_ + ".1"), old);
    EXPECT_EQ(Log(), line_);
    EXPECT_LT(ReadFile(log_).size(), old.size());
}

TEST_F(PlayLog, WithoutALogAStandardErrorThatIsNoTerminalGetsTheDiagnostics) {
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"the state folder is a file", [&] { dir_.Write("state", "x"); }},
        {"the log is a FIFO no one reads",
         [&] {
             std::filesystem::create_directories(state_ + "/velo");
             // Opening a FIFO for writing normally waits for a reader. A play that waited here
             // would run into the timeout and fail the exit code check.
             ASSERT_EQ(mkfifo(log_.c_str(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        // Clears what the case before left, be it a file or a folder, so that make can build its
        // own obstacle at the same path.
        std::filesystem::remove_all(state_);
        c.make();
        velotest::CommandResult run = Play("", dir_.File("err"));
        EXPECT_EQ(run.exitCode, 0) << c.what;
        EXPECT_EQ(Errors(), line_) << c.what;
    }
}

TEST_F(PlayLog, WithoutALogATerminalIsToldOnceAndGetsNoDiagnostics) {
    // With a file in place of the state folder, no log can be created below it, which gives the
    // "Not a directory" in the notice.
    dir_.Write("state", "x");
    velotest::PseudoTerminal terminal;
    ASSERT_TRUE(terminal);
    EXPECT_EQ(Play("", terminal.path()).exitCode, 0);
    std::string shown = terminal.Written();
    // Compares everything the terminal received, so a second notice or an error line would fail
    // the test.
    EXPECT_EQ(shown, "velo: no log (" + log_ + ": Not a directory); --verbose shows diagnostics\n");
}

}  // namespace
