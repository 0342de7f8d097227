// tagmend's command line on real files in temp folders: what each mode writes, what it
// refuses, and that its exit code says whether every file succeeded.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "tagfix/tests/tag_fixture.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

using velotest::Fields;
using velotest::ReadFile;
using velotest::RecordOf;
using velotest::SongBytes;

// Each test writes its files into a temp folder of its own, runs the built tagmend through a shell
// and judges the exit code, the output and what is left on disk. Run changes into that folder
// first, so file arguments are relative to it. Standard error goes to a file there that the next
// Run overwrites, so Errors tells of the latest run alone and has to be read before another one
// starts.
class TagmendCommandLine : public ::testing::Test {
  protected:
    // Runs tagmend in the temp folder without a display; standard error is kept apart.
    velotest::CommandResult Run(const std::string& args) {
        // The arguments reach the shell as they stand, so a file name with spaces or a rename
        // pattern needs its own single quotes. The display variables are unset to give the same
        // result on a desktop as on a build machine, and VELO_WINDIR makes the folder "settings"
        // the place where the singer list is looked for.
        return velotest::RunCommand("cd " + dir_.path().string() +
                                    " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                    "VELO_WINDIR=" +
                                    dir_.File("settings") + " " VELO_BIN_DIR "/tagmend " + args +
                                    " 2>" + dir_.File("stderr"));
    }
    std::string Errors() const { return ReadFile(dir_.File("stderr")); }

    velotest::TempDir dir_;
};

TEST_F(TagmendCommandLine, ShowGivesAFileWithoutARecordABlankOne) {
    // SongBytes() without arguments holds no record, so the one shown below can only have been
    // added by the run.
    const std::string song = dir_.Write("plain.mp3", SongBytes());
    velotest::CommandResult run = Run("--show plain.mp3");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "file: plain.mp3\nrecord: 1 of 1\ntitle: \nartist: \nalbum: \nyear: \n"
              "comment: \ngenre: 13\n");
    // Showing writes to the file: it grows by exactly one record of 128 bytes.
    EXPECT_EQ(std::filesystem::file_size(song), SongBytes().size() + 128);
}

TEST_F(TagmendCommandLine, ShowReadsAnyRecordOfAStackOfThree) {
    // Records are numbered from the end of the file, so the first of the three written here is
    // record 3.
    dir_.Write("three.mp3", SongBytes({{"Third"}, {"Second"}, {"First"}}));
    EXPECT_NE(Run("--show three.mp3 --record 3").out.find("record: 3 of 3\ntitle: Third\n"),
              std::string::npos);
    // One past the end of the stack is an error; no blank record is made up for it.
    velotest::CommandResult beyond = Run("--show three.mp3 --record 4");
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_NE(Errors().find("GetMp3Info Fails!"), std::string::npos);
}

TEST_F(TagmendCommandLine, SetWritesOnlyTheFieldsGivenAndKeepsTheGenre) {
    // Genre 7 differs from the 13 of a blank record, so a write that started from a blank one
    // would show.
    const std::string song =
        dir_.Write("a.mp3", SongBytes({{"Old title", "Old artist", "Album", "1990", "c", 7}}));
    // The year field holds four bytes, so "2024x" is stored as "2024".
    EXPECT_EQ(Run("--set artist=New year=2024x a.mp3").exitCode, 0);
    EXPECT_EQ(RecordOf(song), (Fields{"Old title", "New", "Album", "2024", "c", 7}));
    // Still one record: the old one was written over, with no second one stacked behind it.
    EXPECT_EQ(CountStackedRecords(song), 1);
}

TEST_F(TagmendCommandLine, SetTakesTheTitleFromTheFileName) {
    // The file has no record yet, so the title also has to land in a newly added one. The name
    // loses its last four characters, ".mp3".
    const std::string song = dir_.Write("01 Yesterday.mp3", SongBytes());
    EXPECT_EQ(Run("--set --title-from-name '01 Yesterday.mp3'").exitCode, 0);
    EXPECT_EQ(RecordOf(song).title, "01 Yesterday");
}

TEST_F(TagmendCommandLine, SetRefusesAFileThatIsNoMp3AndLeavesItAlone) {
    const std::string mp3 = dir_.Write("a.mp3", SongBytes());
    // The bytes are the same as in a.mp3, so the name alone gets this file refused.
    const std::string ogg = dir_.Write("b.ogg", SongBytes());
    velotest::CommandResult run = Run("--set artist=X a.mp3 b.ogg");
    // One refused file is enough for exit code 1, though a.mp3 was written.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(RecordOf(mp3).artist, "X");
    EXPECT_EQ(ReadFile(ogg), SongBytes());
    EXPECT_NE(Errors().find("not an MP3 file"), std::string::npos);
}

TEST_F(TagmendCommandLine, ReadOnlyFileIsWrittenOnlyWithTheOption) {
    const std::string song = dir_.Write("ro.mp3", SongBytes({{"T", "Before"}}));
    velotest::MakeReadOnly(song);
    EXPECT_EQ(Run("--set artist=After ro.mp3").exitCode, 1);
    EXPECT_EQ(ReadFile(song), SongBytes({{"T", "Before"}}));
    EXPECT_NE(Errors().find("Write New Mp3 Info to File Fail!"), std::string::npos);

    EXPECT_EQ(Run("--clear-read-only --set artist=After ro.mp3").exitCode, 0);
    EXPECT_EQ(RecordOf(song).artist, "After");
    // The owner's write permission stays on after the write; the file is not made read-only again.
    EXPECT_NE(std::filesystem::status(song).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

TEST_F(TagmendCommandLine, RenameFollowsThePatternInTheFilesOwnFolder) {
    // Title "B" and artist "A" under the pattern artist, dash, title give "A - B.mp3".
    const std::string song = dir_.Write("music/old.mp3", SongBytes({{"B", "A"}}));
    // With an empty title the file keeps its name, and that counts as success: the exit code below
    // is 0.
    const std::string untitled = dir_.Write("music/untitled.mp3", SongBytes({{"", "A"}}));
    // The slash and the backslash each become an underscore; a slash left in would name a folder.
    const std::string slashes = dir_.Write("music/s.mp3", SongBytes({{"x/y", "AC\\DC"}}));
    // Run from the temp folder, so the files' folder is not the current one.
    velotest::CommandResult run =
        Run("--rename '%歌手% - %歌名%' music/old.mp3 music/untitled.mp3 music/s.mp3");
    EXPECT_EQ(run.exitCode, 0) << Errors();
    EXPECT_TRUE(std::filesystem::exists(dir_.File("music/A - B.mp3")));
    EXPECT_FALSE(std::filesystem::exists(song));
    EXPECT_TRUE(std::filesystem::exists(untitled));
    EXPECT_TRUE(std::filesystem::exists(dir_.File("music/AC_DC - x_y.mp3")));
}

TEST_F(TagmendCommandLine, RenameOntoAnExistingNameIsRefusedWithNothingLost) {
    const std::string song = dir_.Write("one.mp3", SongBytes({{"B", "A"}}));
    // The record of one.mp3 leads to this very name, and the different content would reveal an
    // overwrite.
    const std::string other = dir_.Write("A - B.mp3", "another song");
    EXPECT_EQ(Run("--rename '%歌手% - %歌名%' one.mp3").exitCode, 1);
    EXPECT_EQ(ReadFile(song), SongBytes({{"B", "A"}}));
    EXPECT_EQ(ReadFile(other), "another song");
    EXPECT_NE(Errors().find("更新文件名失败！"), std::string::npos);
}

TEST_F(TagmendCommandLine, InfoFileSetsItsColumnsAndReducesLinks) {
    const std::string a = dir_.Write("songs/a.mp3", SongBytes({{"Keep", "Old", "Alb"}}));
    const std::string x = dir_.Write("songs/x.mp3", SongBytes());
    const std::string y = dir_.Write("songs/y.mp3", SongBytes());
    // The first line names the columns. The names are looked up in the list's own folder, songs,
    // not in the current one; the anchor and the address come down to x.mp3 and y.mp3. The last
    // line fails without undoing those before it.
    dir_.Write("songs/list.txt",
               "file, Artist\n"
               "a.mp3, New\n"
               "<a href=\"http://example.com/dir/x.mp3\">, Linked\n"
               "http://example.com/y.mp3, Bare\n"
               "missing.mp3, Nobody\n");
    velotest::CommandResult run = Run("--info songs/list.txt");
    EXPECT_EQ(run.exitCode, 1);  // the missing file
    // Title and album have no column in the list, so they keep their old text.
    EXPECT_EQ(RecordOf(a), (Fields{"Keep", "New", "Alb"}));
    EXPECT_EQ(RecordOf(x).artist, "Linked");
    EXPECT_EQ(RecordOf(y).artist, "Bare");
    EXPECT_NE(Errors().find(" InfoFile: missing.mp3, Nobody Not Exist !"), std::string::npos);
}

TEST_F(TagmendCommandLine, InfoFileWithoutKnownColumnsIsRefused) {
    // There is no a.mp3 either, so it is the message below that shows the heading line was what
    // failed.
    dir_.Write("list.txt", "file, colour\na.mp3, red\n");
    EXPECT_EQ(Run("--info list.txt").exitCode, 1);
    EXPECT_NE(Errors().find("first line format must be"), std::string::npos);
}

TEST_F(TagmendCommandLine, SingersListsEachNameOnceWhateverItsCase) {
    // "ALPHA" repeats "Alpha" but for its case, so the first spelling stays, trimmed, and the
    // empty line is dropped.
    dir_.Write("settings/Singer.lst", "  Alpha \nALPHA\n\nBeta\n");
    velotest::CommandResult run = Run("--singers");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Alpha\nBeta\n");
}

TEST_F(TagmendCommandLine, DialogWithoutADisplaySaysSoAndExits2) {
    EXPECT_EQ(Run("").exitCode, 2);
    EXPECT_NE(Errors().find("no display"), std::string::npos);
    // A --set with neither fields nor files also ends with 2, apart from the 1 that a failed file
    // gives.
    EXPECT_EQ(Run("--set").exitCode, 2);
}

TEST_F(TagmendCommandLine, SnapshotDrawsTheDialogOffScreenWithTheFileSelected) {
    dir_.Write("a.mp3", SongBytes({{"Title", "Artist"}}));
    // Run has taken the display away, so the picture has to be drawn without one.
    velotest::CommandResult run = Run("--snapshot shot.png a.mp3");
    ASSERT_EQ(run.exitCode, 0) << Errors();
    EXPECT_NE(run.out.find("caption: TagMend\ntitle: Title\nartist: Artist\n"), std::string::npos);
    EXPECT_NE(run.out.find("files: 1\nsnapshot: shot.png\n--\n"), std::string::npos);
    QImage picture(QString::fromStdString(dir_.File("shot.png")));
    // A missing or unreadable picture loads as a null image of width 0 and fails here.
    EXPECT_GT(picture.width(), 600);
    EXPECT_GT(picture.height(), 400);
}

}  // namespace
