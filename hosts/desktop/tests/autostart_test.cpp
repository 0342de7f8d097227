// `velo follow --autostart on|off`: the desktop session's entry, written and removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

// Runs the built program with its configuration folder inside a temporary one, so the entry of
// whoever runs the test stays untouched.
TEST(Autostart, OnWritesTheEntryAndOffRemovesIt) {
    velotest::TempDir dir;
    const std::string config = dir.File("config");
    const std::string entry = config + "/autostart/velo.desktop";
    auto follow = [&](const std::string& args) {
        // Error output is merged in, so the exact match on run.out below also fails on a stray
        // message.
        return velotest::RunCommand("XDG_CONFIG_HOME=" + config + " " VELO_BIN_DIR "/velo follow " +
                                    args + " 2>&1");
    };
    velotest::CommandResult run = follow("--autostart on");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "autostart on: " + entry + "\n");
    const std::string text = velotest::ReadFile(entry);
    // Searching backwards from 0 can match only at the start, so the group header must be the
    // first line.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    // The newlines on both sides pin the whole line, including the quotes around the program's
    // path.
    EXPECT_NE(text.find("\nExec=\"" VELO_BIN_DIR "/velo\" follow\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=Velo lyrics\n"), std::string::npos) << text;

    // Again on: the same entry, rewritten whole.
    EXPECT_EQ(follow("--autostart on").exitCode, 0);
    EXPECT_EQ(velotest::ReadFile(entry), text);

    // The second round finds the entry already gone, and off must still succeed.
    for (int round = 0; round < 2; ++round) {
        run = follow("--autostart off");
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_FALSE(std::filesystem::exists(entry));
    }
    EXPECT_EQ(follow("--autostart maybe").exitCode, 2);
    EXPECT_EQ(follow("--autostart").exitCode, 2);
}

}  // namespace
