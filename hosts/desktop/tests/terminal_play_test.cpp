// `velo play --terminal` on a terminal with the smooth display on: the play position's
// reports fill the current line word by word in place, its translation under it.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "testing/pseudo_terminal.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

TEST(TerminalPlay, ReportsFillTheCurrentLineInPlaceWithItsTranslationUnderIt) {
    velotest::TempDir dir;
    dir.Write("song.mp3", "x");
    dir.Write("song.lrc",
              "[00:00.20]<00:00.20>one <00:00.70>two <00:01.20>three<00:01.70>\n"
              "[00:00.20]un deux trois\n"
              "[00:02.00]four\n");
    dir.Write("settings/winamp.ini", "[Velo 歌词同步显示]\nGC_SMOOTH=1\n");
    velotest::PseudoTerminal terminal;
    ASSERT_TRUE(terminal);

    std::atomic<bool> done = false;
    int exitCode = -1;
    const std::string command =
        "cd " + dir.path().string() + " && VELO_WINDIR=" + dir.File("settings") +
        " timeout 30 " VELO_BIN_DIR "/velo play song.mp3 --terminal --length 2500 </dev/null >" +
        terminal.path() + " 2>/dev/null";
    std::thread play([&] {
        exitCode = velotest::RunCommand(command).exitCode;
        done = true;
    });
    std::string out;
    while (!done) out += terminal.Written(100);
    play.join();
    out += terminal.Written(100);
    EXPECT_EQ(exitCode, 0);

    // Each drawing of the first line: its sung part bold, the rest not, the
    // translation dimmer on the row under it.
    const std::regex split(
        "  \x1b\\[1;33m([^\x1b]+)\x1b\\[0;33m([^\x1b]+)\x1b\\[0m\n    \x1b\\[2mun deux trois");
    std::set<std::string> sungParts;
    for (std::sregex_iterator m(out.begin(), out.end(), split), end; m != end; ++m) {
        EXPECT_EQ((*m)[1].str() + (*m)[2].str(), "one two three");
        sungParts.insert((*m)[1].str());
    }
    // Reports a tenth of a second apart while the line lasts: the fill moved on many times.
    EXPECT_GE(sungParts.size(), 3u) << out;
    // The next line leaves its translation row empty and the block as high as before.
    EXPECT_NE(out.find("\x1b[5A\r\x1b[J"), std::string::npos);
    EXPECT_NE(out.find("  \x1b[2mone two three\x1b[0m\n  "), std::string::npos) << out;
    EXPECT_NE(out.find("four\x1b[0m\n    \x1b[2m\x1b[0m\n  \x1b[2m\x1b[0m\n"), std::string::npos)
        << out;
}

}  // namespace
