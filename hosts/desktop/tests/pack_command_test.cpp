// velo pack as a user runs it to check a pack, and a pack's lyric played by velo play.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/run_command.h"
#include "testing/temp_dir.h"
#include "tools/rar_writer.h"
#include "tools/zip_writer.h"

namespace {

// Runs the built velo program through a shell, as a user would, and compares its exit code and
// output. A test first writes its packs into the temporary folder with Zip or the rar writer, then
// names them relative to that folder in the arguments it hands to Velo. Velo play goes the same
// way, with a settings file that names the pack.
class PackCommand : public ::testing::Test {
  protected:
    // The arguments go into the shell line as they are, so one string can hold several words.
    // Standard error is dropped, which leaves out with the listing alone.
    velotest::CommandResult Velo(const std::string& args) {
        return velotest::RunCommand("cd " + dir_.path().string() +
                                    " && VELO_WINDIR=" + dir_.File("settings") +
                                    " " VELO_BIN_DIR "/velo " + args + " 2>/dev/null </dev/null");
    }
    // Every entry gets the same three lines at 1, 2 and 3 seconds, so entries differ by name only.
    // Returns the full path, which is how the listings print a pack.
    std::string Zip(const std::string& name, const std::vector<std::string>& entries) {
        std::vector<zipwrite::Entry> zipEntries;
        for (const std::string& e : entries) {
            zipEntries.emplace_back(e, "[00:01.00]a\n[00:02.00]b\n[00:03.00]c\n");
        }
        std::string path = dir_.File(name);
        EXPECT_TRUE(zipwrite::Write(path, zipEntries));
        return path;
    }

    velotest::TempDir dir_;
};

TEST_F(PackCommand, ListsTheLyricEntriesOfEveryPackThenTheirCount) {
    // The folder entry and c.txt must not be listed, while B.LRC and x.LrC show that the
    // extension's case does not matter. The missing pack adds nothing and leaves the exit code at
    // 0, so the count is 2 + 1 = 3.
    std::string zip = Zip("p.zip", {"lyrics/", "a.lrc", "B.LRC", "c.txt"});
    std::string rar = dir_.File("r.rar");
    ASSERT_FALSE(rarwrite::Write(rar, {{"x.LrC", "[00:01.00]x"}}, {}).empty());
    velotest::CommandResult run = Velo("pack p.zip r.rar missing.zip");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, zip + "\ta.lrc\n" + zip + "\tB.LRC\n" + rar + "\tx.LrC\n3 lyric entries\n");
}

TEST_F(PackCommand, WithATitleListsTheCandidatesASongChangeWouldTake) {
    std::string zip =
        Zip("songs.zip", {"Beatles - Yesterday.lrc", "Yesterday.lrc", "Other - Yesterday.lrc"});
    // Drops the four characters of ".zip", because the pack is named without its extension below
    // and is listed the same way.
    std::string bare = zip.substr(0, zip.size() - 4);
    // The "01_" before the title does not hinder the match. The entry with both artist and title
    // keeps the one with the bare title off the list.
    velotest::CommandResult run = Velo("pack songs --title 01_Yesterday --artist Beatles");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, bare + "\tBeatles - Yesterday.lrc\n1 candidates\n");
    // No entry names this artist, so the bare title is taken, but not the entry that names another
    // artist.
    run = Velo("pack songs.zip --title Yesterday --artist Nobody");
    EXPECT_EQ(run.out, zip + "\tYesterday.lrc\n1 candidates\n");
}

TEST_F(PackCommand, RefusesArgumentsItCannotUse) {
    // p.zip is never written here. A missing pack alone still exits with 0, so the 2 comes from
    // the arguments: no pack, a title without its value, an artist without a title, an unknown
    // option.
    for (const char* args : {"pack", "pack --title", "pack p.zip --artist A", "pack p.zip --x"}) {
        velotest::CommandResult run = Velo(args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_EQ(run.out, "") << args;
    }
}

// The whole way: the settings name the pack, the song change finds the entry in the
// index, and the entry is read into memory and shown.
TEST_F(PackCommand, APackEntryIsChosenLoadedAndShownByVeloPlay) {
    std::string zip = Zip("packs.zip", {"Other - Help.lrc", "Beatles - Yesterday.lrc"});
    dir_.Write("settings/winamp.ini",
               "[Velo 歌词同步显示]\nGC_PATH_NUM=1\nGC_PATH1=z00" + zip + "\n");
    dir_.Write("song.mp3", "x");
    velotest::CommandResult run =
        Velo("play song.mp3 --title Yesterday --artist Beatles --at 2500");
    EXPECT_EQ(run.exitCode, 0);
    // At 2500 ms the line of 2 seconds is current and the one of 3 seconds is still to come, so b
    // is marked between its neighbours. The caption is the entry's name, without the pack's path.
    EXPECT_EQ(run.out, "@2500\ncaption: Beatles - Yesterday.lrc\na\n*> b   \nc\n--\n");
}

}  // namespace

// A pack library that can't be loaded makes its packs contribute nothing, as packs that
// can't be opened do, and the diagnostics say which library failed and why.
TEST_F(PackCommand, APackLibraryThatCannotBeLoadedLeavesItsPacksOutAndSaysWhy) {
    Zip("p.zip", {"a.lrc"});
    ASSERT_FALSE(rarwrite::Write(dir_.File("r.rar"), {{"x.lrc", "[00:01.00]x"}}, {}).empty());
    const struct {
        const char* library;
        const char* listed;  // the pack still listed
    } cases[] = {{VELO_MINIZIP_SONAME, "r.rar\tx.lrc\n"}, {VELO_ARCHIVE_SONAME, "p.zip\ta.lrc\n"}};
    for (const auto& c : cases) {
        velotest::TempDir broken;
        // The loader searches LD_LIBRARY_PATH before the system folders, so it meets this text
        // file under the library's name and fails on it. A new folder for each case keeps the
        // other library loadable.
        std::ofstream(broken.File(c.library)) << "not a library";
        // Velo would drop standard error. Here it is merged into the output, so the checks search
        // for their text instead of comparing the whole.
        velotest::CommandResult run = velotest::RunCommand(
            "cd " + dir_.path().string() + " && VELO_WINDIR=" + dir_.File("settings") +
            " LD_LIBRARY_PATH=" + broken.path().string() +
            " " VELO_BIN_DIR "/velo pack p.zip r.rar --verbose 2>&1 </dev/null");
        EXPECT_EQ(run.exitCode, 0) << c.library;
        EXPECT_NE(run.out.find(std::string("the library ") + c.library + " could not be loaded: "),
                  std::string::npos)
            << run.out;
        // The count follows the listed entry directly and is 1, so the other pack contributed
        // nothing.
        EXPECT_NE(run.out.find(dir_.path().string() + "/" + c.listed + "1 lyric entries\n"),
                  std::string::npos)
            << run.out;
    }
}
