// `velo play --at` as tools use it: what the lyric window shows after each report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

using velotest::ReadFile;

class ScriptedPlay : public ::testing::Test {
  protected:
    // Runs velo play with args and returns its standard output.
    std::string Play(const std::string& args) {
        std::string command = "cd " + dir_.path().string() +
                              " && VELO_WINDIR=" + dir_.File("settings") +
                              " " VELO_BIN_DIR "/velo play " + args + " 2>/dev/null";
        velotest::CommandResult run = velotest::RunCommand(command);
        status_ = run.exitCode;
        return run.out;
    }
    // Runs velo play with args in a folder below ours whose path is longer than
    // PATH_MAX, reached one relative step at a time; standard error is kept.
    velotest::CommandResult PlayInDeepFolder(const std::string& args) {
        const std::string step(200, 'd');
        std::string script = "cd " + dir_.path().string() + " || exit 99\n" +
                             "for i in $(seq 21); do mkdir -p " + step + " && cd " + step +
                             " || exit 99; done\n" + "VELO_WINDIR=" + dir_.File("settings") +
                             " exec " VELO_BIN_DIR "/velo play " + args + " 2>&1\n";
        return velotest::RunCommand("bash " + dir_.Write("deep.sh", script));
    }
    // A folder name that makes dir_/name/ exactly length bytes long, so that what
    // follows it decides what byte 200 of a path is.
    std::string FolderEndingAt(size_t length) {
        size_t used = dir_.path().string().size() + 2;
        EXPECT_LT(used + 1, length) << "the temp folder's path is too long for this test";
        return std::string(length > used ? length - used : 1, 'f');
    }
    static std::string Block(int at, const std::string& caption, const std::string& view) {
        return "@" + std::to_string(at) + "\ncaption: " + caption + "\n" + view + "\n--\n";
    }

    velotest::TempDir dir_;
    int status_ = -1;
};

TEST_F(ScriptedPlay, ViewShowsPreviousCurrentAndNextLine) {
    dir_.Write("song.mp3", "x");
    std::string lrc = dir_.Write("SONG.LRC", "[00:01.00]a\r\n[00:02.00]b\r\n[00:03.00]c\r\n");
    std::string out = Play(
        "song.mp3 --title T --artist A --at 2500 --at 500 --at 3500 --key + "
        "--at 1600 --key - --at 1600 --command 1011 --at 1600");
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(out, Block(2500, lrc, "a\n*> b   \nc") + Block(500, lrc, "\n*> a   \nb") +
                       Block(3500, lrc, "b\n*> c   ") + Block(1600, lrc, "a\n*> b   \nc") +
                       Block(1600, lrc, "\n*> a   \nb") + Block(1600, lrc, "a\n*> b   \nc"));
}

TEST_F(ScriptedPlay, CaptionSaysWhatIsPlayingOrThatThereIsNoLyric) {
    dir_.Write("nolyric.mp3", "x");
    dir_.Write("tagsonly.mp3", "x");
    dir_.Write("tagsonly.lrc", "[ar:x]\n[ti:y]\n");
    EXPECT_EQ(Play("nolyric.mp3 --title Title --artist A --at 0"), Block(0, "歌词 - 无", ""));
    // A same-name lyric without a timed line is no candidate: there is no lyric.
    EXPECT_EQ(Play("tagsonly.mp3 --at 0"), Block(0, "歌词 - 无", ""));
    // A chosen lyric that gave no timed line leaves the failed status behind.
    EXPECT_EQ(Play("nolyric.mp3 --title tagsonly --artist A --at 0"),
              Block(0, "正在载入歌词...", ""));
}

TEST_F(ScriptedPlay, SameNameTextFileIsFoundWhenThereIsNoLrc) {
    dir_.Write("song.mp3", "x");
    std::string txt = dir_.Write("song.Txt", "[00:00.10]only");
    EXPECT_EQ(Play("song.mp3 --at 200"), Block(200, txt, "\n*> only   "));
}

TEST_F(ScriptedPlay, StoringTheTimingAppendsOneOffsetLine) {
    dir_.Write("song.mp3", "x");
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "[00:0" + std::to_string(i) + ".00]line number " + std::to_string(i) + "\r\n";
    ASSERT_GT(text.size(), 100u);
    std::string lrc = dir_.Write("song.lrc", text);
    Play("song.mp3 --key - --command 1012 --command 32787 --at 0");
    EXPECT_EQ(ReadFile(lrc), text + "\r\n[offset:1000]");
    // Storing again in the same session replaces the line instead of adding one.
    Play("song.mp3 --command 32787 --command 1011 --command 1011 --command 32787 --at 0");
    EXPECT_EQ(ReadFile(lrc), text + "\r\n[offset:1000]" + "\r\n[offset:0]");
}

TEST_F(ScriptedPlay, ShortLyricIsNotWorthStoring) {
    dir_.Write("song.mp3", "x");
    std::string lrc = dir_.Write("song.lrc", "[00:01.00]short");
    Play("song.mp3 --command 1012 --command 32787 --at 0");
    EXPECT_EQ(ReadFile(lrc), "[00:01.00]short");
}

TEST_F(ScriptedPlay, NextSongWithoutLyricShowsAnEmptyView) {
    dir_.Write("a.mp3", "x");
    dir_.Write("b.mp3", "x");
    std::string lrc = dir_.Write("a.lrc", "[00:01.00]a");
    EXPECT_EQ(Play("a.mp3 b.mp3 --at 1500"),
              Block(1500, lrc, "\n*> a   ") + Block(1500, "歌词 - 无", ""));
}

TEST_F(ScriptedPlay, LongPathsThatDifferLateAreTwoSongsWithTheirOwnLyrics) {
    std::string folder = FolderEndingAt(190);
    // The two paths part at byte 214.
    std::string one = folder + "/twin_songs_of_one_album_1";
    std::string two = folder + "/twin_songs_of_one_album_2";
    dir_.Write(one + ".mp3", "x");
    dir_.Write(two + ".mp3", "x");
    std::string lrcOne = dir_.Write(one + ".lrc", "[00:01.00]first");
    std::string lrcTwo = dir_.Write(two + ".lrc", "[00:01.00]second");
    EXPECT_EQ(Play(one + ".mp3 " + two + ".mp3 --at 1500"),
              Block(1500, lrcOne, "\n*> first   ") + Block(1500, lrcTwo, "\n*> second   "));
}

TEST_F(ScriptedPlay, LongPathCutAfterADotTakesNoOtherSongsLyric) {
    std::string folder = FolderEndingAt(190);
    dir_.Write(folder + "/song.mp3", "x");
    std::string text;
    for (int i = 0; i < 10; ++i) text += "[00:0" + std::to_string(i) + ".00]another song\r\n";
    std::string other = dir_.Write(folder + "/song.lrc", text);
    // Its first 200 bytes end in "song.versi".
    std::string song = dir_.Write(folder + "/song.version_live_in_the_hall.mp3", "x");
    ASSERT_EQ(song.substr(190, 10), "song.versi");
    // Storing the timing has no lyric file to write.
    EXPECT_EQ(Play(song + " --key - --command 1012 --command 32787 --at 1500"),
              Block(1500, "歌词 - 无", ""));
    EXPECT_EQ(ReadFile(other), text);
}

TEST_F(ScriptedPlay, RelativeSongBelowAFolderLongerThanPathMaxIsRefused) {
    velotest::CommandResult run = PlayInDeepFolder("song.mp3 --at 0");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out,
              "velo: the current folder can't be read (its path is too long); give the "
              "song's full path\n");
    dir_.Write("song.mp3", "x");
    std::string lrc = dir_.Write("song.lrc", "[00:01.00]a");
    run = PlayInDeepFolder(dir_.File("song.mp3") + " --at 1500");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, Block(1500, lrc, "\n*> a   "));
}

TEST_F(ScriptedPlay, BadArgumentsAreRefusedWithUsage) {
    for (const char* args :
         {"", "--at 5", "song.mp3 --at x", "song.mp3 --key ++", "song.mp3 --bogus"}) {
        EXPECT_EQ(Play(args), "") << args;
        EXPECT_NE(status_, 0) << args;
    }
}

}  // namespace
