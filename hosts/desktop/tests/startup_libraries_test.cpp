// What a start of velo loads: a run that shows no window loads no Qt, and TagLib only
// when it reads a song's tags; velo follow says so when its module is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

TEST(StartupLibraries, ARunLoadsOnlyWhatItsWorkNeeds) {
    velotest::TempDir dir;
    dir.Write("song.mp3", "x");
    dir.Write("song.lrc", "[00:00.00]<00:00.00>one <00:00.40>two<00:00.80>\n[00:01.00]three\n");
    struct Case {
        std::string args;
        std::string settings;
        bool tagLib;
    } cases[] = {
        {"play song.mp3 --at 500 --title T --artist A", "", false},
        {"play song.mp3 --at 500", "", true},  // the tags are read
        // The fill of the smooth display is followed in bytes, with no font to measure.
        {"play song.mp3 --at 500 --title T --artist A", "GC_SMOOTH=1\n", false},
        {"--help", "", false},
    };
    for (const Case& c : cases) {
        dir.Write("settings/winamp.ini", "[Velo 歌词同步显示]\n" + c.settings);
        // The loader's account of every library it opens goes to standard error.
        velotest::CommandResult run = velotest::RunCommand(
            "cd " + dir.path().string() + " && env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files" +
            " XDG_STATE_HOME=" + dir.File("state") + " VELO_WINDIR=" + dir.File("settings") +
            " " VELO_BIN_DIR "/velo " + c.args + " 2>&1 >/dev/null");
        EXPECT_EQ(run.exitCode, 0) << c.args;
        EXPECT_NE(run.out.find("file=libstdc++"), std::string::npos) << c.args;
        EXPECT_EQ(run.out.find("libQt6"), std::string::npos) << c.args;
        EXPECT_EQ(run.out.find("velogdi.so"), std::string::npos) << c.args;
        EXPECT_EQ(run.out.find("libtag.so") != std::string::npos, c.tagLib) << c.args;
    }
}

TEST(StartupLibraries, FollowWithoutItsModuleSaysSo) {
    velotest::TempDir dir;
    const std::string alone = dir.File("alone");
    std::filesystem::create_directories(alone);
    std::filesystem::copy_file(VELO_BIN_DIR "/velo", alone + "/velo");
    velotest::CommandResult run = velotest::RunCommand(alone + "/velo follow 2>&1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("velo: velofollow.so could not be loaded, and velo follow needs it"),
              std::string::npos)
        << run.out;
}

}  // namespace
