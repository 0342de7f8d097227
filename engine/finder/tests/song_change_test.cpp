// The song-change flow over real folders, song files and a real script interpreter.
#include "engine/finder/song_change.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/finder/finder_state_internal.h"
#include "engine/finder/local_search.h"
#include "engine/finder/song_names.h"
#include "engine/finder/tests/test_interpreter.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state_internal.h"
#include "tag/tag_record.h"
#include "testing/temp_dir.h"

namespace {

using List = std::vector<std::string>;

// One time tag, read as 0 * 60000 + 1 * 1000 + 0 = 1000 ms. A single tagged line is enough for
// ParseLrc to set loaded.
const std::string kTimed = "[00:01.00]a line\n";
// With no bracket at its start the text gives ParseLrc no line, so it returns 0 and leaves loaded
// at 0.
const std::string kUntimed = "no time tag here\n";

// The view is made of plain functions that carry no state, so what they report is gathered here
// and emptied again in SetUp.
std::vector<std::string> gCaptions;
int gCleared = 0;

void ClearLyric() {
    ++gCleared;
}
void SetCaption(const char* text) {
    gCaptions.emplace_back(text);
}
const SongChangeView kView{ClearLyric, SetCaption};

// A script whose "initsmart" counts its runs and whose "matchtest" gives `answer`.
std::string Script(const std::string& answer) {
    // Each run of initsmart appends one "i" to inits, so the length of the value is the number of
    // runs: "ii" means two.
    return "<search>\n<过程>\nsub: initsmart\nbaseoption Debug=No\nset inits=(inits)i\nend;\n"
           "sub: matchtest\nreturn " +
           answer +
           "\nend;\nsub: select_online\nreturn 00\nend;\n</过程>\n<变量>\n</变量>\n</search>\n";
}

class SongChange : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELO_WINDIR", dir_.path().c_str(), 1);
        // These states outlive a test. Without the resets a song reported by the test before could
        // pass for a repeated report and be skipped.
        finder::ResetState();
        lyric::ResetState();
        settings::ResetState();
        // Nothing in a test may reach the network.
        settings::Writable().lrclibUrl.clear();
        gCaptions.clear();
        gCleared = 0;
    }
    void TearDown() override { finder::ReleaseScript(); }

    // Writes the script into the test's own folder and binds a new interpreter to it. It returns
    // void because ASSERT_NE can only be used in such a function.
    void BindScript(const std::string& answer) {
        IScriptEngine* script = velotest::NewInterpreter();
        ASSERT_NE(script, nullptr);
        finder::BindScript(script, dir_.Write("SmartSearch.dat", Script(answer)));
    }
    // Needs a bound script, as the pointer is used unchecked. The engine is called through its
    // function table, so the object is passed as the first argument by hand.
    std::string Inits() const {
        IScriptEngine* s = finder::Script().script;
        return s->lpVtbl->GetVar(s, "inits");
    }
    // Candidate names only, without their kinds.
    static List Names() {
        List names;
        const CandidateList& c = finder::State().candidates;
        // The list is flat, kind then path for each candidate. Comparing k + 1 with the size keeps
        // an empty list from wrapping below zero, which size() - 1 would do.
        for (size_t k = 0; k + 1 < c.size(); k += 2) {
            EXPECT_EQ(c[k], "000");
            names.push_back(c[k + 1]);
        }
        return names;
    }

    velotest::TempDir dir_;
};

// Covers the order of the candidates and what is left out of them, then the state, captions and
// clearing that follow when the first one loads.
TEST_F(SongChange, CandidatesComeSameNameFirstThenTheSongFolderThenEachLyricFolder) {
    BindScript("0");
    const std::string m = dir_.path().string() + "/m/";
    const std::string song = dir_.Write("m/01 Track.mp3", "song");
    dir_.Write("m/01 track.lrc", kTimed);  // another letter case
    dir_.Write("m/01 Track.Txt", kTimed);
    // The song's folder is searched with the title as it is, the lyric folders
    // without its track number.
    dir_.Write("m/my 01_SONG live.lrc", kTimed);
    // It holds "Song" but not "01_Song", so the search of the song's own folder passes it by.
    dir_.Write("m/Song only.lrc", kTimed);
    // Neither a name that merely contains ".lrc" nor, below, a folder whose name ends in it may
    // become a candidate.
    dir_.Write("m/Song.lrc.bak", kTimed);
    std::filesystem::create_directories(m + "Song folder.lrc");
    // One folder is given without a closing slash and the other with one; the expected paths have
    // exactly one slash before the file name either way.
    const std::string l1 = dir_.path().string() + "/l1";
    const std::string l2 = dir_.path().string() + "/l2/";
    dir_.Write("l1/05_Song.lrc", kUntimed);  // not test-loaded: still a candidate
    dir_.Write("l2/Art - song.LRC", kTimed);
    dir_.Write("skipped/Song.lrc", kTimed);
    AddLyricFolder(l1);
    // The two entries differ in the three characters ahead of the path: the folder behind "z00"
    // holds a matching Song.lrc and still adds no candidate.
    settings::Writable().searchList.push_back("100" + l2);
    settings::Writable().searchList.push_back("z00" + dir_.path().string() + "/skipped");

    EXPECT_EQ(SongChangedFlow(song.c_str(), "01_Song", "Art", kView), 1);
    EXPECT_EQ(Names(), (List{m + "01 track.lrc", m + "01 Track.Txt", m + "my 01_SONG live.lrc",
                             l1 + "/05_Song.lrc", l2 + "Art - song.LRC"}));
    EXPECT_EQ(finder::State().chosen, 0);
    EXPECT_EQ(finder::State().loadedCandidate, 0);
    EXPECT_EQ(lyric::State().lyricPath, m + "01 track.lrc");
    // The song is announced first, and the path of the loaded lyric replaces that caption
    // afterwards.
    EXPECT_EQ(gCaptions, (List{"正在播放 : Art - 01_Song", m + "01 track.lrc"}));
    EXPECT_EQ(gCleared, 1);
}

TEST_F(SongChange, AChoiceThatDoesNotLoadIsFollowedByTheNextRoundTheList) {
    BindScript("-1");
    // No lyric shares the name "a" or lies in this folder, so the three files below are the only
    // candidates, with indexes 0 to 2 in the order their folders are added.
    const std::string song = dir_.Write("m/a.mp3", "song");
    for (const char* folder : {"f1", "f2", "f3"}) {
        dir_.Write(std::string(folder) + "/Song.lrc",
                   folder == std::string("f1") ? kTimed : kUntimed);
        AddLyricFolder(dir_.File(folder));
    }
    SongChangedFlow(song.c_str(), "Song", "Art", kView);
    // The expected choice is 1, in f2, which has no time tag. Index 2 fails the same way, and the
    // search wraps to 0, the one timed file. chosen keeps the first pick while loadedCandidate
    // tells what was loaded.
    EXPECT_EQ(finder::State().chosen, 1);
    EXPECT_EQ(finder::State().loadedCandidate, 0);
    EXPECT_EQ(lyric::State().lyricPath, dir_.File("f1") + "/Song.lrc");
    EXPECT_EQ(gCaptions.back(), dir_.File("f1") + "/Song.lrc");
}

TEST_F(SongChange, WithoutAScriptNothingLocalIsChosenAndTheStatusStaysNone) {
    const std::string song = dir_.Write("m/Song.mp3", "song");
    dir_.Write("m/Song.lrc", kTimed);
    dir_.Write("m/Song.txt", kUntimed);
    for (bool interpreter : {false, true}) {
        SCOPED_TRACE(interpreter);
        // Both rounds report the same song, so the finder must forget the first report or the
        // second round would test nothing.
        finder::ResetState();
        finder::ReleaseScript();
        // An interpreter whose script file is missing answers nothing either.
        if (interpreter) finder::BindScript(velotest::NewInterpreter(), dir_.File("none.dat"));
        SongChangedFlow(song.c_str(), "Song", "Art", kView);
        // Song.lrc is listed twice, once for sharing the song's name and once for the folder
        // search, and the repeat is kept. The untimed Song.txt is missing because a same-name file
        // has to parse before it is listed.
        EXPECT_EQ(Names(), (List{dir_.File("m/Song.lrc"), dir_.File("m/Song.lrc")}));
        EXPECT_EQ(finder::State().chosen, -1);
        EXPECT_EQ(lyric::State().doc.loaded, 0);
        // The untimed same-name text was test-parsed aside: no failure shows.
        EXPECT_EQ(lyric::State().doc.status, kLrcStatusNone);
    }
}

TEST_F(SongChange, ARepeatedReportDoesNothingAndANewTitleKeepsTheLoadedLyric) {
    BindScript("0");
    const std::string song = dir_.Write("m/Song.mp3", "song");
    dir_.Write("m/Song.lrc", kTimed);
    SongChangedFlow(song.c_str(), "Song", "Art", kView);
    // Fatal, because the later checks that the lyric is kept mean nothing unless one was loaded
    // here.
    ASSERT_EQ(lyric::State().doc.loaded, 1);
    EXPECT_EQ(Inits(), "ii");  // before_search and matchtest each start with initsmart

    // Same path, and names that differ only in letter case: this counts as the same report, so the
    // script does not run again.
    SongChangedFlow(song.c_str(), "SONG", "art", kView);
    EXPECT_EQ(Inits(), "ii");
    SongChangedFlow(song.c_str(), "Song (edited)", "Art", kView);
    EXPECT_EQ(Inits(), "ii");
    // songTitle follows the new report, while title still holds the name from the first one, as
    // the path has not changed and no new search starts.
    EXPECT_EQ(finder::State().songTitle, "Song (edited)");
    EXPECT_STREQ(finder::State().title, "Song");
    EXPECT_EQ(lyric::State().doc.loaded, 1);
    EXPECT_EQ(gCleared, 1);
}

TEST_F(SongChange, AnMp3WithoutTagGetsOneBlankTagAndOtherKindsAreNeverWritten) {
    BindScript("0");
    const std::string mp3 = dir_.Write("m/a.MP3", std::string(1000, 'x'));
    const std::string flac = dir_.Write("m/b.flac", std::string(1000, 'x'));
    const std::string ogg = dir_.Write("m/c.ogg", std::string(1000, 'x'));
    // Neighbouring reports always name different files, so none is skipped as a repeat. The second
    // round shows that the blank tag is found again, not added twice.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& song : {mp3, flac, ogg}) {
            SongChangedFlow(song.c_str(), "", "", kView);
            EXPECT_STREQ(finder::State().title, "");
        }
    }
    // 1000 bytes plus one 128-byte tag; a second tag would make 1256. The upper-case extension
    // counts as mp3 too.
    EXPECT_EQ(std::filesystem::file_size(mp3), 1128u);
    EXPECT_EQ(std::filesystem::file_size(flac), 1000u);
    EXPECT_EQ(std::filesystem::file_size(ogg), 1000u);
    // Still the mp3, although the flac and the ogg were reported after it.
    EXPECT_EQ(finder::State().taggedPath, mp3);

    // A tag written later is read at the next report of the song.
    TagRecord record = BlankTagRecord();
    // Blanks and line breaks around the values check that both names are trimmed when the tag is
    // read.
    SetTagFieldNulPadded(record, kTagTitle, " Tagged Title\r\n");
    SetTagFieldNulPadded(record, kTagArtist, "\tSinger ");
    ASSERT_TRUE(WriteTagRecord(mp3, 1, record));
    // The report before this one was the ogg, so the mp3 counts as a changed song and its tag is
    // read again. The size below shows that the tag was replaced in place.
    SongChangedFlow(mp3.c_str(), "", "", kView);
    EXPECT_STREQ(finder::State().title, "Tagged Title");
    EXPECT_STREQ(finder::State().artist, "Singer");
    EXPECT_EQ(std::filesystem::file_size(mp3), 1128u);
}

// Calls TakeSongNames directly, so neither a script nor a view is needed.
TEST_F(SongChange, TitleAndArtistComeFromTheHostOnlyWhenBothAreGiven) {
    const std::string mp3 = dir_.Write("m/a.mp3", "x");
    TagRecord record = BlankTagRecord();
    SetTagFieldNulPadded(record, kTagTitle, "Tag Title");
    SetTagFieldNulPadded(record, kTagArtist, "Tag Artist");
    // The tag sits at the very end of the file, behind a single byte of content.
    dir_.Write("m/tagged.mp3", std::string("x") + std::string(record.data(), record.size()));
    const std::string tagged = dir_.File("m/tagged.mp3");
    struct Case {
        std::string path;
        const char* title;
        const char* artist;
        std::string wantTitle, wantArtist;
    } cases[] = {
        {mp3, " Host Title \r\n", "\t Host Artist ", "Host Title", "Host Artist"},
        {tagged, "Host Title", "", "Tag Title", "Tag Artist"},
        {tagged, "", "Host Artist", "Tag Title", "Tag Artist"},
        // Only blanks: the host's text is taken as given.
        {mp3, "  ", "", "  ", ""},
        {dir_.File("m/missing.mp3"), "", "", "", ""},
    };
    for (const Case& c : cases) {
        SongNames names = TakeSongNames(c.path, c.title, c.artist);
        EXPECT_EQ(names.title, c.wantTitle) << c.path << " " << c.title;
        EXPECT_EQ(names.artist, c.wantArtist) << c.path << " " << c.artist;
    }
    // Asking for the names of a file that is not there must not create it, not even to hold a
    // blank tag.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("m/missing.mp3")));
}

TEST_F(SongChange, WithAutoDownloadOffTheStatusStaysNoneAndOnItEndsInFailure) {
    BindScript("0");
    const std::string song = dir_.Write("m/Song.mp3", "song");
    SongChangedFlow(song.c_str(), "Song", "Art", kView);
    EXPECT_EQ(lyric::State().doc.status, kLrcStatusNone);
    EXPECT_EQ(finder::State().statusText, "正在播放 : Art - Song");

    // SetUp emptied the lrclib address, so the online search that is now allowed fails without
    // using the network.
    SetAutoDownload(1);
    // Another path is needed, since reporting the same song again would end before any search.
    SongChangedFlow(dir_.Write("m/Other.mp3", "song").c_str(), "Other", "Art", kView);
    EXPECT_EQ(lyric::State().doc.status, kLrcStatusFailed);
    EXPECT_EQ(finder::State().statusText, "在线查找歌词失败!");
}

// Calls FolderSearch directly with titles held in a tag record. Song.txt matches by name but is
// never expected, as only .lrc files count here. Empty and blank titles must find nothing instead
// of matching every file.
TEST_F(SongChange, FolderSearchLeavesOutATrackNumberButNotATitleThatIsANumber) {
    const std::string folder = dir_.path().string() + "/l";
    dir_.Write("l/George - 1984.lrc", kTimed);
    dir_.Write("l/Song.LRC", kTimed);
    dir_.Write("l/Song.txt", kTimed);
    const struct {
        const char* title;
        List expect;
    } cases[] = {
        {"1984", {folder + "/George - 1984.lrc"}},
        {"03_Song", {folder + "/Song.LRC"}},
        {"1-song  ", {folder + "/Song.LRC"}},
        {"01 Song", {}},  // a blank ends the track number: " Song" is searched
        {"", {}},
        {" \t", {}},
    };
    for (const auto& c : cases) {
        TagRecord record = BlankTagRecord();
        SetTagFieldNulPadded(record, kTagTitle, c.title);
        CandidateList candidates;
        const int found = FolderSearch(folder, record, candidates);
        List names;
        // Starts at 1 and steps by 2 to take the paths and pass over the kinds.
        for (size_t k = 1; k < candidates.size(); k += 2) names.push_back(candidates[k]);
        EXPECT_EQ(names, c.expect) << c.title;
        // The result counts files, not list items: one match adds two strings but returns 1.
        EXPECT_EQ(found, static_cast<int>(c.expect.size())) << c.title;
    }
}

}  // namespace
