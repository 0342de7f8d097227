// What `velo play` does to the settings file: written when it lacks what the engine
// saves, left as it is when it already holds those bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

using velotest::ReadFile;

class PlaySettings : public ::testing::Test {
  protected:
    PlaySettings() {
        dir_.Write("song.mp3", "x");
        dir_.Write("song.lrc", "[00:01.00]one\n[00:02.00]two\n");
    }
    void Play() {
        velotest::CommandResult run = velotest::RunCommand(
            "cd " + dir_.path().string() + " && XDG_STATE_HOME=" + dir_.File("state") +
            " VELO_WINDIR=" + dir_.File("settings") +
            " timeout 20 " VELO_BIN_DIR "/velo play song.mp3 --at 1500 >/dev/null 2>&1");
        ASSERT_EQ(run.exitCode, 0);
    }
    struct stat Stat() {
        struct stat st {};
        EXPECT_EQ(stat(ini_.c_str(), &st), 0);
        return st;
    }

    velotest::TempDir dir_;
    std::string ini_ = dir_.File("settings/winamp.ini");
};

TEST_F(PlaySettings, APlayThatChangesNothingLeavesTheSettingsFileUntouched) {
    Play();  // a fresh folder: the first play writes the settings
    const std::string saved = ReadFile(ini_);
    ASSERT_FALSE(saved.empty());
    struct stat before = Stat();
    Play();
    struct stat after = Stat();
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFile(ini_), saved);

    // A file that lacks a key the engine saves is written again, the rest kept.
    dir_.Write("settings/winamp.ini",
               "; mine\n" + saved.substr(0, saved.rfind('\n', saved.size() - 2) + 1));
    Play();
    EXPECT_EQ(ReadFile(ini_), "; mine\n" + saved);
    EXPECT_NE(Stat().st_ino, before.st_ino);
}

}  // namespace
