// Keys typed at the terminal where velo play shows the lyric: "+" and "-" shift it,
// "s" stores the timing in the lyric file, "q" and Ctrl-C end the program, and the
// terminal gets back the mode it had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/pseudo_terminal.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

using velotest::ReadFile;

// Waits up to five seconds for done to hold.
template <typename Done>
bool WaitFor(Done done) {
    for (int k = 0; k < 100; ++k) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

class TerminalKeys : public ::testing::Test {
  protected:
    TerminalKeys() {
        dir_.Write("song.mp3", "x");
        // Long enough to be worth storing, and the last line far off: only a key ends it.
        for (int i = 0; i < 9; ++i)
            text_ += "[00:0" + std::to_string(i) + ".50]line " + std::to_string(i) + "\r\n";
        text_ += "[05:00.00]the end\r\n";
        lrc_ = dir_.Write("song.lrc", text_);
    }

    // The terminal as a shell leaves it: lines edited, keys echoed, Ctrl-C interrupts.
    termios CookTerminal(int fd) {
        termios mode{};
        tcgetattr(fd, &mode);
        mode.c_lflag |= ICANON | ECHO | ISIG;
        mode.c_cc[VINTR] = 3;
        mode.c_cc[VQUIT] = 0x1c;
        mode.c_cc[VERASE] = 0x7f;
        mode.c_cc[VEOF] = 4;
        mode.c_cc[VMIN] = 1;
        tcsetattr(fd, TCSANOW, &mode);
        tcgetattr(fd, &mode);
        return mode;
    }

    // Plays the song at the terminal, which becomes velo's controlling terminal as a
    // login's is, and returns velo's exit code once it ends (124 if it never did).
    std::thread Play(const std::string& tty, int& exitCode) {
        std::string command = "cd " + dir_.path().string() +
                              " && VELO_WINDIR=" + dir_.File("settings") +
                              " timeout 30 setsid -w -c " VELO_BIN_DIR "/velo play song.mp3 <" +
                              tty + " >" + tty + " 2>/dev/null";
        return std::thread(
            [command, &exitCode] { exitCode = velotest::RunCommand(command).exitCode; });
    }

    velotest::TempDir dir_;
    std::string text_, lrc_;
};

TEST_F(TerminalKeys, KeysShiftAndStoreTheTimingAndQOrCtrlCEndWithTheModeRestored) {
    for (const std::string ending : {"q", "\x03"}) {
        dir_.Write("song.lrc", text_);
        velotest::PseudoTerminal terminal;
        ASSERT_TRUE(terminal);
        const int fd = open(terminal.path().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        const termios before = CookTerminal(fd);

        int exitCode = -1;
        std::thread velo = Play(terminal.path(), exitCode);
        std::string shown;
        EXPECT_TRUE(WaitFor([&] {
            shown += terminal.Written(0);
            return shown.find("line 1") != std::string::npos;
        })) << shown;

        // "-" twice: a second later; "s" stores it.
        terminal.Type("--s");
        EXPECT_TRUE(WaitFor([&] { return ReadFile(lrc_) == text_ + "\r\n[offset:1000]"; }))
            << ReadFile(lrc_);
        // "+" half a second back; storing again replaces the line.
        terminal.Type("+s");
        EXPECT_TRUE(WaitFor([&] { return ReadFile(lrc_) == text_ + "\r\n[offset:500]"; }))
            << ReadFile(lrc_);

        terminal.Type(ending);
        velo.join();
        EXPECT_EQ(exitCode, 0) << "ended by " << static_cast<int>(ending[0]);
        termios after{};
        tcgetattr(fd, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
        close(fd);
    }
}

}  // namespace
