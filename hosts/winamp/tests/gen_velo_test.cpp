// The Winamp plug-in as Winamp runs it: velo-winamp loads the real gen_velo.so from a
// plug-in folder, with a recording engine beside it (what the plug-in asks the engine,
// exactly) or with the real engine (the lyric on show).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/run_command.h"
#include "testing/call_log.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Filler in front of the record, which has to be the last 128 bytes of the file: 300 + 128 = 428
// bytes for a tagged song.
const std::string kAudio(300, 'a');

// An ID3v1 record whose title and artist fields hold exactly these 30 bytes each.
std::string Record(const std::string& title, const std::string& artist) {
    // Tag and two fields take 3 + 30 + 30 = 63 bytes; the resize adds 65 zero bytes for the rest
    // of the record.
    std::string record = "TAG" + title + artist;
    record.resize(128, '\0');
    return record;
}
std::string Field(const std::string& text) {
    std::string field = text;
    // Zero bytes fill the field to its fixed width, so the artist that follows it starts at byte
    // 33 of the record.
    field.resize(30, '\0');
    return field;
}

// Gives each test its own folder with the plug-in, the recording engine, the songs and the call
// log. A test writes songs, starts the player with Run, and compares Calls with the list that
// Around builds.
class WinampPlugin : public ::testing::Test {
  protected:
    WinampPlugin() {
        fs::create_directories(dir_.path() / "Plugins");
        fs::create_symlink(VELO_BIN_DIR "/Plugins/gen_velo.so",
                           dir_.path() / "Plugins/gen_velo.so");
        // The recording engine takes the engine's library name beside the plug-in. It does not
        // match gen_*.so, so the player does not load it as a plug-in itself.
        fs::create_symlink(VELO_RECORDING_ENGINE, dir_.path() / "Plugins/velocore0.so");
    }

    // Runs velo-winamp on the recording engine's plug-in folder; returns its output
    // (standard error too).
    std::string Run(const std::string& args, const std::string& env = "") {
        // The cd lets the arguments name songs relative to the test's folder. The env text stands
        // before the program, so its variables hold for that one command.
        const std::string command =
            "cd " + dir_.path().string() + " && VELO_WINDIR=" + dir_.File("settings") +
            " VELO_RECORDING_LOG=" + dir_.File("calls.log") + " " + env +
            " " VELO_BIN_DIR "/velo-winamp --plugins Plugins " + args + " 2>&1";
        velotest::CommandResult run = velotest::RunCommand(command);
        status_ = run.exitCode;
        return run.out;
    }
    std::vector<std::string> Calls() { return velotest::TakeLogLines(dir_.File("calls.log")); }
    // The calls around a run's steps: binding, the first tick at position 0, and at
    // the end quit and unloading.
    std::vector<std::string> Around(const std::string& song, const std::string& names,
                                    const std::vector<std::string>& steps) {
        // The closing 300 is position 0 plus the lead of 300 ms; the steps a test passes in come
        // after this first tick.
        std::vector<std::string> calls = {"Vev_erozu", "GetInfo", "Attach module window 1",
                                          "SongChanged " + song + "|" + names, "SetPosition 300"};
        calls.insert(calls.end(), steps.begin(), steps.end());
        calls.push_back("SaveSettings");
        calls.push_back("Release");
        return calls;
    }

    velotest::TempDir dir_;
    // No run yet; -1 cannot be mistaken for the exit code 0.
    int status_ = -1;
};

TEST_F(WinampPlugin, TicksReportThePositionWithTheLeadAndCheckTheSongBelow200Ms) {
    const std::string song = dir_.Write("song.mp3", kAudio + Record(Field("T"), Field("A")));
    struct Case {
        int position;
        std::vector<std::string> calls;
    };
    const std::string check = "SongChanged " + song + "|T|A";
    // The song is checked below 200, and the position sent is the clock plus 300: 199 gives a
    // check and 499, 200 gives 500 alone. At -300 the sum is 0 and still goes out; at -301 it
    // would be -1, and neither call is made.
    const Case cases[] = {
        {199, {check, "SetPosition 499"}},
        {200, {"SetPosition 500"}},
        {-1, {check, "SetPosition 299"}},
        {-300, {check, "SetPosition 0"}},
        {-301, {}},
    };
    for (const Case& c : cases) {
        // Each case is a new process, so nothing the plug-in remembered carries over from the case
        // before.
        Run("song.mp3 --at " + std::to_string(c.position));
        EXPECT_EQ(status_, 0);
        // The whole list is compared, so calls left in the log by an earlier case would fail this
        // one.
        EXPECT_EQ(Calls(), Around(song, "T|A", c.calls)) << "position " << c.position;
    }
}

TEST_F(WinampPlugin, ARecordFoundIsRememberedAndTheFileNotOpenedAgain) {
    const std::string song = dir_.Write("song.mp3", kAudio + Record(Field("T"), Field("A")));
    // The engine removes the file at the first report: a second reading would find
    // no record and report empty names.
    Run("song.mp3 --at 100 --at 150", "VELO_RECORDING_REMOVE_SONG=1");
    const std::string check = "SongChanged " + song + "|T|A";
    // Both ticks lie below 200 and so ask for the names again; T and A can then only come from
    // memory, as the file is gone.
    EXPECT_EQ(Calls(), Around(song, "T|A", {check, "SetPosition 400", check, "SetPosition 450"}));
}

TEST_F(WinampPlugin, TitleAndArtistAreTheFieldsUpToTheirFirstZeroByteWithSpacesKept) {
    // A field filled to its last byte has no zero to end it, so a reader that went on past 30
    // bytes would run into the next field.
    const std::string thirty(30, 'x');
    const std::string padded = "ab" + std::string(28, ' ');
    const std::string a = dir_.Write("a.mp3", kAudio + Record(Field("abc"), thirty));
    const std::string b = dir_.Write("b.mp3", kAudio + Record(thirty, padded));
    const std::string c = dir_.Write("c.mp3", kAudio + Record(padded, Field("")));
    // The first song gets its tick from the start of the run; each --next with --at 0 then brings
    // up one more song at 0 + 300.
    Run("a.mp3 b.mp3 c.mp3 --next --at 0 --next --at 0");
    EXPECT_EQ(Calls(), Around(a, "abc|" + thirty,
                              {"SongChanged " + b + "|" + thirty + "|" + padded, "SetPosition 300",
                               "SongChanged " + c + "|" + padded + "|", "SetPosition 300"}));
}

TEST_F(WinampPlugin, OnlyAWritableMp3WithoutARecordGetsABlankOneOnce) {
    // A blank record holds spaces and not zero bytes, so the names reported are 30 spaces each and
    // not empty.
    const std::string blank(30, ' ');
    struct Case {
        std::string name;
        std::string bytes;
        mode_t mode;
        bool grows;
    };
    // The short file is smaller than a record and its extension is in capitals, yet it counts as
    // an MP3. The locked file fails on its mode and the last one on its extension, and both report
    // empty names.
    const Case cases[] = {
        {"plain.mp3", kAudio, 0644, true},
        {"short.MP3", "ab", 0644, true},
        {"locked.mp3", kAudio, 0444, false},
        {"song.flac", kAudio, 0644, false},
    };
    for (const Case& c : cases) {
        const std::string song = dir_.Write(c.name, c.bytes);
        chmod(song.c_str(), c.mode);
        Run(c.name + " --at 100 --at 150");
        const std::string names = c.grows ? blank + "|" + blank : "|";
        const std::string check = "SongChanged " + song + "|" + names;
        EXPECT_EQ(Calls(),
                  Around(song, names, {check, "SetPosition 400", check, "SetPosition 450"}))
            << c.name;
        // Three ticks look at the song, yet it may grow by one record only: 300 to 428 bytes, or 2
        // to 130 for the short file.
        EXPECT_EQ(fs::file_size(song), c.bytes.size() + (c.grows ? 128 : 0)) << c.name;
    }
}

TEST_F(WinampPlugin, InitRunsOnceAndConfigOpensTheSettingsOfTheRunningEngine) {
    const std::string song = dir_.Write("song.mp3", kAudio + Record(Field("T"), Field("A")));
    // Two names of one library: Winamp gets the same record twice and runs init twice.
    fs::create_symlink(VELO_BIN_DIR "/Plugins/gen_velo.so", dir_.path() / "Plugins/gen_velo2.so");
    Run("song.mp3 --config --at 1000");
    // The second init adds just a GetInfo, without a new engine or Attach. Configure and
    // SaveSettings come once for each of the two names, Release once for the one engine. The tick
    // at 1000 is above the limit for a song check and sends 1300 alone.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "Vev_erozu", "GetInfo", "Attach module window 1", "GetInfo", "Configure",
                           "Configure", "SongChanged " + song + "|T|A", "SetPosition 300",
                           "SetPosition 1300", "SaveSettings", "SaveSettings", "Release"}));
}

TEST_F(WinampPlugin, WithoutAnEngineThePluginSaysSoAndDoesNotRun) {
    dir_.Write("song.mp3", kAudio);
    const std::string out = Run("song.mp3 --verbose --at 100", "VELO_RECORDING_REFUSE=1");
    EXPECT_NE(out.find("[错误] 不能载入动态库文件velo_mp3lrc\n插件将不能使用！！"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("no plug-in runs"), std::string::npos) << out;
    // The refusing factory returns before it logs, so even Vev_erozu is missing.
    EXPECT_TRUE(Calls().empty());
    // The song was never looked at.
    EXPECT_EQ(fs::file_size(dir_.File("song.mp3")), kAudio.size());
}

TEST_F(WinampPlugin, TheClockTicksUntilTheSongsLengthThenTheNextSongPlays) {
    const std::string a = dir_.Write("a.mp3", kAudio + Record(Field("A"), Field("X")));
    const std::string b = dir_.Write("b.mp3", kAudio + Record(Field("B"), Field("X")));
    // Without a step such as --at the player is not scripted and runs on the real clock, 400 ms
    // for each song.
    Run("a.mp3 b.mp3 --length 400", "VELO_VIEW=none");
    EXPECT_EQ(status_, 0);
    std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 6u);
    // How many ticks fit into a song depends on the machine, so the test checks order and lower
    // bounds and not an exact list.
    int lastPosition = -1, positions = 0;
    bool sawB = false;
    for (const std::string& call : calls) {
        if (call == "SongChanged " + b + "|B|X") sawB = true;
        if (call.rfind("SetPosition ", 0) != 0) continue;
        const int position = std::stoi(call.substr(12));
        // Positions may not fall within the first song; once the second is reported the clock
        // starts again from 0, so the check stops there.
        if (!sawB) {
            EXPECT_GE(position, lastPosition);
        }
        lastPosition = position;
        ++positions;
    }
    EXPECT_TRUE(sawB);
    EXPECT_GE(positions, 4);
    EXPECT_EQ(calls.back(), "Release");
}

// The real engine behind the real plug-in, from the Plugins folder beside velo-winamp.
TEST(WinampWithEngine, TheLyricShowsInTimeWhileWinampPlays) {
    velotest::TempDir dir;
    const std::string examples = VELO_SOURCE_DIR "/examples/";
    fs::copy_file(examples + "Morning Over the River.mp3", dir.File("Morning Over the River.mp3"));
    const std::string lrc = dir.File("Morning Over the River.lrc");
    fs::copy_file(examples + "Morning Over the River.lrc", lrc);
    // No --plugins is given, so the folder beside the program is used. The quotes keep the song's
    // name with its spaces one argument, and standard error is dropped so that only the drawn
    // lyric is compared.
    const velotest::CommandResult run = velotest::RunCommand(
        "cd " + dir.path().string() + " && VELO_WINDIR=" + dir.File("settings") +
        " " VELO_BIN_DIR "/velo-winamp 'Morning Over the River.mp3' --at 0 --at 4000 2>/dev/null");
    EXPECT_EQ(run.exitCode, 0);
    // 4000 ms plus the lead: the second line is the current one.
    EXPECT_NE(run.out.find("@4000\ncaption: " + lrc +
                           "\nMorning over the river\n*> Light on the water, slow and wide   \n"
                           "The ferry hums its early song\n--\n"),
              std::string::npos)
        << run.out;
}

}  // namespace
