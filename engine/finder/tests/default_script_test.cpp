// The default smart-search script as shipped (data/SmartSearch.dat), run by the real
// script engine through the finder's hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/text_field.h"
#include "engine/finder/finder_state_internal.h"
#include "engine/finder/script_hooks.h"
#include "engine/finder/tests/test_interpreter.h"
#include "engine/settings/settings_state.h"
#include "testing/console_capture.h"
#include "testing/temp_dir.h"

namespace {

// VELO_SOURCE_DIR is a string literal from the build, joined to the path at compile time, so the
// test reads the script in the source tree whatever the working directory.
const std::string kScriptPath = VELO_SOURCE_DIR "/data/SmartSearch.dat";

// Splits text at newlines and drops carriage returns and blanks at each line's end, so script
// files and console output compare equal whatever their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Binds a new interpreter to the shipped script for each test. Nothing is loaded in SetUp; the
// first hook or EnsureScript call of a test does that.
class DefaultScript : public ::testing::Test {
  protected:
    void SetUp() override {
        finder::ResetState();
        IScriptEngine* script = velotest::NewInterpreter();
        ASSERT_NE(script, nullptr);
        finder::BindScript(script, kScriptPath);
    }
    void TearDown() override { finder::ReleaseScript(); }

    // Fills the finder's own fields, which BeforeSearchHook leaves alone unless the script answers
    // "1". Without this, a case that expects no replacement would compare against the case before
    // it.
    static void SetSong(const std::string& artist, const std::string& title) {
        FinderState& s = finder::Writable();
        CopyField(s.artist, sizeof s.artist, artist);
        CopyField(s.title, sizeof s.title, title);
    }
};

// Checks the answer and both fields together: a title that needs no cleaning must give false and
// keep the fields as SetSong left them.
TEST_F(DefaultScript, BeforeSearchCleansTitlesAndAnswersOneOnlyWhenItChangedThem) {
    const struct Case {
        const char* artist;
        const char* title;
        bool replaced;
        const char* artistOut;
        const char* titleOut;
    } cases[] = {
        // Leading track numbers.
        {"", "01 Song", true, "", "Song"},
        {"", "01. Song", true, "", "Song"},
        {"", "03_Song", true, "", "Song"},
        {"", "1-Song", true, "", "Song"},
        {"Band", "07 - Song", true, "Band", "Song"},
        {"Band", "001.Song", true, "Band", "Song"},
        // Numbers that are the title, or begin it, stay.
        {"", "1984", false, "", "1984"},
        {"Band", "7 Rings", false, "Band", "7 Rings"},
        {"Band", "3am", false, "Band", "3am"},
        {"Band", "2 + 2 = 5", false, "Band", "2 + 2 = 5"},
        // Bracketed groups at the end, full-width ones too.
        {"Band", "Song (Live)", true, "Band", "Song"},
        {"Band", "Song [Remastered]", true, "Band", "Song"},
        {"Band", "Song (feat. X) [Remastered 2011]", true, "Band", "Song"},
        {"歌手", "歌名（现场版）", true, "歌手", "歌名"},
        {"", "歌名【伴奏】", true, "", "歌名"},
        {"Band", "(I Can't Get No) Satisfaction (Live)", true, "Band",
         "(I Can't Get No) Satisfaction"},
        {"", "a\\b (x)", true, "", "a\\b"},
        // A title that is one group, or whose last group nests, stays whole.
        {"Band", "(Untitled)", false, "Band", "(Untitled)"},
        {"Band", "Song (Live (2001))", false, "Band", "Song (Live (2001))"},
        // "Artist - Title" only when no artist is known.
        {"", "Artist - Title", true, "Artist", "Title"},
        {"", "01 - Artist - Title (Live)", true, "Artist", "Title"},
        {"", "AC-DC - Back in Black", true, "AC-DC", "Back in Black"},
        {"Band", "Hyphen - Title", false, "Band", "Hyphen - Title"},
        {"", "Artist -", false, "", "Artist -"},
        // Surrounding blanks.
        {"", "  Song\t", true, "", "Song"},
        {" Band ", "Song", true, "Band", "Song"},
        // Nothing to clean.
        {"Band", "Song", false, "Band", "Song"},
        {"Band", "", false, "Band", ""},
        {"", "", false, "", ""},
    };
    // All cases share one interpreter, so they also show that variables left by one song don't
    // disturb the next.
    for (const Case& c : cases) {
        SetSong(c.artist, c.title);
        EXPECT_EQ(BeforeSearchHook("/m/01 x.mp3", c.artist, c.title), c.replaced)
            << c.artist << " | " << c.title;
        EXPECT_STREQ(finder::State().artist, c.artistOut) << c.title;
        EXPECT_STREQ(finder::State().title, c.titleOut) << c.artist;
    }
}

TEST_F(DefaultScript, MatchTestChoosesTheBestCandidateItCanBeSureOf) {
    // "@" stands for a fresh folder that holds the files the case names.
    const struct Case {
        // The files are really created, while the candidates are only names offered to the script.
        // That difference lets a case say whether a better lyric can be known to exist before it
        // is offered.
        const char* what;
        const char* artist;
        std::vector<std::string> files;
        std::vector<std::string> candidates;
        int expect;
    } cases[] = {
        {"the same-name lyric, in any letter case",
         "Artist",
         {"s/Artist - Title.lrc"},
         {"@/s/01 TITLE.Lrc", "@/s/Title.lrc", "@/s/Artist - Title.lrc"},
         0},
        {"the same-name text lyric",
         "Artist",
         {"s/Artist - Title.lrc"},
         {"@/s/01 title.TXT", "@/s/Artist - Title.lrc"},
         0},
        {"artist and title, sure to come later in the folder",
         "Artist",
         {"l/Artist - Title.lrc"},
         {"@/l/Title.lrc", "@/l/Title (Live).lrc", "@/l/Artist - Title.lrc", "@/l/Title 2.lrc"},
         2},
        {"artist and title in any letter case",
         "Artist",
         {"l/Artist - Title.lrc"},
         {"@/l/Title.lrc", "@/l/ARTIST_TITLE.LRC", "@/l/Artist - Title.lrc"},
         1},
        {"a folder name with brackets",
         "Artist",
         {"Best (2001)/Artist - Title.lrc"},
         {"@/Best (2001)/Title.lrc", "@/Best (2001)/Artist - Title.lrc"},
         1},
        {"no artist: named as a download without one",
         "",
         {"l/ - Title.lrc"},
         {"@/l/other.lrc", "@/l/Title.lrc", "@/l/ - Title.lrc"},
         1},
        // Passing on could lose the lyric whenever the offer is the last one.
        {"one candidate", "Artist", {}, {"@/l/Title.lrc"}, 0},
        {"a better one in another folder is not known to come",
         "Artist",
         {"b/Artist - Title.lrc"},
         {"@/a/Title.lrc", "@/b/Artist - Title.lrc"},
         0},
        {"without the title, nothing better known to come",
         "Artist",
         {},
         {"@/a/other.lrc", "@/a/Title.lrc"},
         0},
        {"a pack's entries are no paths to look into",
         "Artist",
         {},
         {"in/Title.lrc", "in/Artist - Title.lrc"},
         0},
        {"the expected one did not come: the first with the title so far",
         "Artist",
         {"a/Artist - Title.lrc"},
         {"@/a/other.lrc", "@/a/Title.lrc", "@/c/other.lrc", "@/a/Artist - Title.lrc"},
         1},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so that files placed for an earlier one can't make the
        // script expect a better candidate.
        velotest::TempDir dir;
        const std::string root = dir.path().string();
        // Only a leading "@" is replaced; a pack's entry such as "in/Title.lrc" stays a relative
        // name.
        auto place = [&](std::string path) {
            if (path.starts_with("@")) path.replace(0, 1, root);
            return path;
        };
        for (const std::string& file : c.files) dir.Write(file, "[00:01.00]la\n");
        CandidateList list;
        for (const std::string& candidate : c.candidates) {
            // MatchTest reads only the second string of each pair, but the kind has to be there to
            // keep the pairs aligned.
            list.push_back("000");
            list.push_back(place(candidate));
        }
        // The song lies in "@/s" and is named "01 Title", which makes "@/s/01 TITLE.Lrc" its
        // same-name lyric. In the case with four files in "@/l", candidate 2 is expected because
        // "Artist - Title.lrc" exists there, so the script can pass on "Title.lrc" first.
        EXPECT_EQ(MatchTest(place("@/s/01 Title.mp3").c_str(), c.artist, "Title", list), c.expect)
            << c.what;
    }
}

TEST_F(DefaultScript, SelectOnlineAsksBothServices) {
    // SelectOnline doesn't load the script itself, so without this line it would answer "".
    ASSERT_EQ(EnsureScript(), 1);
    EXPECT_EQ(SelectOnline(), "11");
}

TEST_F(DefaultScript, HelpCommandsOpenTheirPagesInTheBrowser) {
    // A stand-in opener first on PATH records what it is asked to open.
    velotest::TempDir dir;
    // The path is written into the opener's script below; each run appends its first argument as
    // one line.
    const std::string log = dir.File("opened");
    const std::string opener =
        dir.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + log + "\"\n");
    // The opener needs its execute bit to be found through PATH.
    chmod(opener.c_str(), 0755);
    // Copied into a string, since the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);
    // An argument that names no page: the expected list below has no entry for it.
    RunScriptCommand("help_process", "other");
    RunScriptCommand("help_process", "help");
    RunScriptCommand("help_process", "bugreport");
    setenv("PATH", oldPath.c_str(), 1);
    // The openers run on their own; wait for both pages.
    std::vector<std::string> opened;
    // Polls for at most 200 times 25 ms, about five seconds, and stops early once two lines are
    // there. If they never come, the comparison below fails instead of the test hanging.
    for (int i = 0; i < 200; ++i) {
        opened = Lines(velotest::ReadFile(log));
        if (opened.size() >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The openers run side by side and may write in either order. Sorting makes the result stable,
    // and the expected list is written in that sorted order.
    std::sort(opened.begin(), opened.end());
    // The help page is the one the settings dialog's help button opens.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://velo-lyrics.example/bugreport",
                                                settings::State().helpUrl}));
}

TEST_F(DefaultScript, NoTraceReachesTheConsoleOnceInitSmartHasRun) {
    // Every script line without its indentation, to recognise a line echoed by the tracer. Blank
    // lines are left out, or each empty console line would count as a trace.
    std::set<std::string> scriptLines;
    for (const std::string& line : Lines(velotest::ReadFile(kScriptPath))) {
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos) scriptLines.insert(line.substr(start));
    }
    // Keeps the console lines that equal a script line or carry the marks for entering and leaving
    // a procedure; other output doesn't count.
    auto traced = [&](const std::string& console) {
        std::vector<std::string> found;
        for (const std::string& line : Lines(console)) {
            if (scriptLines.count(line) || line.find("--<<<<<") != std::string::npos ||
                line.find(">>>>>--") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    };
    // Capturing starts before the first hook, so the loading of the script and the first run of
    // "initsmart" are both covered.
    velotest::ConsoleCapture first;
    SetSong("", "01 Artist - Title (Live)");
    // This hook loads the script, runs "initsmart" and then "before_search". The trace expected
    // below ends with "initsmart", so "before_search" must already run silently.
    EXPECT_TRUE(BeforeSearchHook("/m/01 x.mp3", "", "01 Artist - Title (Live)"));
    // A new interpreter traces; the first line of initsmart switches that off.
    EXPECT_EQ(traced(first.Text()),
              (std::vector<std::string>{"initsmart --<<<<<", "baseoption Debug=No",
                                        ">>>>>-- initsmart"}));
    // A second capture for the calls that follow. Both search hooks run "initsmart" again, and
    // this time even its first line must leave no trace because the option is still off.
    velotest::ConsoleCapture later;
    const CandidateList list = {"000", "/m/a/other.lrc", "000", "/m/a/Title.lrc"};
    // Candidate 0 is chosen although its name lacks the title, as no better one is known to come.
    EXPECT_EQ(MatchTest("/m/01 x.mp3", "Artist", "Title", list), 0);
    EXPECT_TRUE(BeforeSearchHook("/m/01 x.mp3", "", "02 Song"));
    EXPECT_EQ(SelectOnline(), "11");
    // The whole console text is added to a failure's message, since the filtered list alone
    // wouldn't show where a trace came from.
    EXPECT_EQ(traced(later.Text()), std::vector<std::string>{}) << later.Text();
}

}  // namespace
