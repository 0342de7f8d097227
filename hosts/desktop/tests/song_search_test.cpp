// The song-change search through the programs a user runs: velo find explains it,
// velo play shows what it loaded. Both use the installed default script.
#include <gtest/gtest.h>

#include <string>

#include "testing/pseudo_terminal.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

// Two timed lines, so a file holding this text counts as a lyric; at 1500 ms the first line is
// current and the second is next.
const std::string kTimed = "[00:01.00]first line\n[00:02.00]second line\n";

class SongSearch : public ::testing::Test {
  protected:
    // Runs through a shell from the temp folder, so relative names resolve there and a name with a
    // space needs its own quotes inside args. Standard error is dropped, which lets the tests
    // compare the output exactly.
    velotest::CommandResult Velo(const std::string& args) {
        return velotest::RunCommand("cd " + dir_.path().string() +
                                    " && VELO_WINDIR=" + dir_.File("settings") +
                                    " " VELO_BIN_DIR "/velo " + args + " 2>/dev/null");
    }
    // keys goes in unchanged below the section line, so each entry must be a whole KEY=value line
    // ending in a newline.
    void Settings(const std::string& keys) {
        dir_.Write("settings/winamp.ini", "[Velo 歌词同步显示]\nLRC_LRCLIB_URL=\n" + keys);
    }
    std::string Path(const std::string& name) const { return dir_.File(name); }

    velotest::TempDir dir_;
};

TEST_F(SongSearch, FindListsTheCandidatesInOrderAndMarksTheChosenAndLoadedOne) {
    Settings("DOWNLOAD_PATH=" + Path("down") + "\nGC_PATH_NUM=1\nGC_PATH1=000" + Path("lyrics") +
             "/\n");
    dir_.Write("m/01 Song.mp3", "x");
    dir_.Write("m/01 song.lrc", kTimed);  // the same name in another letter case
    dir_.Write("m/01 Song.txt", kTimed);
    // In the song's folder but matching neither the file name nor the title, so it must stay out
    // of the list.
    dir_.Write("m/other.lrc", kTimed);
    dir_.Write("down/Art - SONG.lrc", kTimed);
    dir_.Write("lyrics/05_Song.lrc", kTimed);
    // "Songs" only begins with the title "Song", so this file must not be listed either.
    dir_.Write("lyrics/Songs.txt", kTimed);

    velotest::CommandResult run = Velo("find 'm/01 Song.mp3' --title 01_Song --artist Art");
    EXPECT_EQ(run.exitCode, 0);
    // The default script takes the track number off the title. The same-name files
    // come first, then the song folder's matches (the same-name lyric again), then
    // each lyric folder's, the download folder first.
    const std::string lrc = Path("m/01 song.lrc");
    // The same lyric stands at 0 and at 2: a file found by two steps is listed twice, but only its
    // first entry carries the marks.
    EXPECT_EQ(run.out, "song: " + Path("m/01 Song.mp3") + "\nsearch: Art - Song\n" + "0 file " +
                           lrc + "  [chosen]  [loaded]\n" + "1 file " + Path("m/01 Song.txt") +
                           "\n" + "2 file " + lrc + "\n" + "3 file " + Path("down/Art - SONG.lrc") +
                           "\n" + "4 file " + Path("lyrics/05_Song.lrc") + "\n" + "lyric: file " +
                           lrc + "\n--\n");
}

TEST_F(SongSearch, FindSaysWhenNothingLoadedAndRefusesWhatItCanNotRun) {
    Settings("");
    dir_.Write("song.mp3", "x");
    velotest::CommandResult run = Velo("find song.mp3 --title Nothing --artist Here");
    // Exit code 1 means the search ran and loaded nothing; 2, below, means the arguments were
    // refused.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "song: " + Path("song.mp3") + "\nsearch: Here - Nothing\nlyric: none\n--\n");
    for (const char* args : {"find", "find a.mp3 b.mp3", "find a.mp3 --at 5", "find --title"}) {
        EXPECT_EQ(Velo(args).exitCode, 2) << args;
    }
}

// An ID3v2.3 tag with a title and an artist frame (Latin-1 text), as players write them.
std::string Id3v2(const std::string& title, const std::string& artist) {
    // The size counts the encoding byte before the text but not the frame's ten-byte header:
    // "Tagged Title" has 12 characters, so its size is 13.
    auto frame = [](const char* id, const std::string& text) {
        const size_t size = text.size() + 1;
        std::string f = id;
        for (int shift : {24, 16, 8, 0}) f += static_cast<char>((size >> shift) & 0xFF);
        return f + std::string(2, '\0') + '\0' + text;
    };
    const std::string frames = frame("TIT2", title) + frame("TPE1", artist);
    std::string tag = "ID3\x03";
    tag += std::string(2, '\0');
    // Unlike the frame sizes above, the tag's size holds seven bits a byte and leaves out the
    // tag's own header. Frames of 23 and 21 bytes give 44, written as 0, 0, 0, 44.
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((frames.size() >> shift) & 0x7F);
    return tag + frames;
}

TEST_F(SongSearch, FindSearchesByTheSongsTagsAsPlayDoes) {
    Settings("");
    // Only an ID3v2 tag: the engine alone would search with empty title and artist.
    dir_.Write("song.mp3", Id3v2("Tagged Title", "Tag Artist") + std::string(256, '\xff'));
    const std::string lrc = dir_.Write("Tag Artist - Tagged Title.lrc", kTimed);
    // With no title or artist given, and a file name unlike the lyric's, only the tags can lead to
    // it.
    velotest::CommandResult run = Velo("find song.mp3");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("search: Tag Artist - Tagged Title\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("lyric: file " + lrc + "\n"), std::string::npos) << run.out;
}

TEST_F(SongSearch, PlayShowsALyricFoundOnlyInALyricFolderUnderAnotherLetterCase) {
    Settings("GC_PATH_NUM=1\nGC_PATH1=000" + Path("Lyrics") + "\n");
    dir_.Write("music/track07.mp3", "x");
    const std::string lrc = dir_.Write("Lyrics/THE SINGER - MY SONG.LRC", kTimed);
    velotest::CommandResult run =
        Velo("play music/track07.mp3 --title 'My Song' --artist 'The Singer' --at 1500");
    EXPECT_EQ(run.exitCode, 0);
    // The caption keeps the file's own letter case, and the blank line after it is the previous
    // line, which the first lyric line lacks.
    EXPECT_EQ(run.out, "@1500\ncaption: " + lrc + "\n\n*> first line   \nsecond line\n--\n");
}

TEST_F(SongSearch, PlayAtATerminalShowsNoScriptTrace) {
    Settings("");
    dir_.Write("song.mp3", "x");
    dir_.Write("song.lrc", kTimed);
    velotest::PseudoTerminal terminal;
    ASSERT_TRUE(terminal);
    // Both output streams go to the terminal, so a trace on either would be seen; Velo() would
    // discard standard error.
    velotest::CommandResult run = velotest::RunCommand(
        "cd " + dir_.path().string() + " && VELO_WINDIR=" + dir_.File("settings") +
        " XDG_STATE_HOME=" + dir_.File("state") +
        " " VELO_BIN_DIR "/velo play song.mp3 --title Song --artist Art --at 1500 >" +
        terminal.path() + " 2>&1");
    EXPECT_EQ(run.exitCode, 0);
    const std::string shown = terminal.Written();
    // Checked first, since an empty screen would pass the trace checks below.
    EXPECT_NE(shown.find("first line"), std::string::npos) << shown;
    for (const char* trace : {"--<<<<<", ">>>>>--", "initsmart", "baseoption"}) {
        EXPECT_EQ(shown.find(trace), std::string::npos) << trace << " in " << shown;
    }
}

}  // namespace
