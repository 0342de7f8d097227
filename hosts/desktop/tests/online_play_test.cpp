// The automatic online search through `velo play` against the lyric-service simulator:
// each source found and stored, the fall-through past a service that fails, and the
// default script's choice of services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "testing/free_port.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"
#include "tools/lyricsim_process.h"

namespace {

namespace fs = std::filesystem;
using velotest::LyricSim;
using velotest::ReadFile;

const std::string kArtist = "Simon & Garfunkel";
const std::string kTitle = "The Boxer";
const std::string kStoredName = kArtist + " - " + kTitle + ".lrc";
// Longer than 100 bytes, so the query service takes it at its first path.
const std::string kLyric =
    "[ti:The Boxer]\n[00:01.00]I am just a poor boy\n[00:02.00]though my story is seldom "
    "told\n[00:03.00]I have squandered my resistance\n";
const std::string kView =
    "I am just a poor boy\n*> though my story is seldom told   \nI have squandered my resistance";
const std::string kPlaying = "正在播放 : " + kArtist + " - " + kTitle;

// The requests each source makes for the song, as the simulator logs them.
const std::string kXmlSearch = "POST /searchlyrics.htm";
const std::string kXmlFile = "GET /lrc/Simon%20%26%20Garfunkel%20-%20The%20Boxer.lrc";
const std::string kQuery = "GET /player/111getlrc1122.asp";
const std::string kQueryFile = "GET /51lrc/Simon%20%26%20Garfunkel%20-%20The%20Boxer.lrc";
const std::string kLrclib = "GET /api/search";

using Requests = std::vector<std::string>;

class OnlinePlay : public ::testing::Test {
  protected:
    OnlinePlay() {
        dir_.Write("served/" + kStoredName, kLyric);
        // Every source also finds this one, listed before the song's own file; the
        // "&" in the artist is escaped in the XML answer.
        dir_.Write("served/" + kArtist + " - " + kTitle + " (Live).lrc",
                   "[00:01.00]live\n[00:02.00]live version\n[00:03.00]live at the hall\n");
        dir_.Write("song.mp3", "x");
    }

    std::unique_ptr<LyricSim> Start(std::vector<std::string> options = {}) {
        options.insert(options.begin(), {dir_.File("served"), "--log", log_});
        auto sim = std::make_unique<LyricSim>(options);
        EXPECT_GT(sim->port(), 0);
        return sim;
    }

    // The settings of one run with a fresh download folder and request log. Every
    // source is named, LRCLIB too, so that nothing reaches the real network; an empty
    // host or URL switches a source off.
    struct Sources {
        std::string xmlHost, xmlPort, queryHost, queryPort, lrclibUrl;
    };
    static Sources All(const LyricSim& sim) {
        const std::string port = std::to_string(sim.port());
        return {"127.0.0.1", port, "127.0.0.1", port, sim.Url("")};
    }
    void Settings(const Sources& s, const std::string& autoDown = "1") {
        fs::remove_all(dir_.File("down"));
        fs::create_directories(dir_.File("down"));
        fs::remove(log_);
        dir_.Write("settings/winamp.ini",
                   "[Velo 歌词同步显示]\nAUTO_DOWN=" + autoDown +
                       "\nDOWNLOAD_PATH=" + dir_.File("down") + "\nLRC_XML_HOST=" + s.xmlHost +
                       "\nLRC_XML_PORT=" + s.xmlPort + "\nLRC_QUERY_HOST=" + s.queryHost +
                       "\nLRC_QUERY_PORT=" + s.queryPort + "\nLRC_LRCLIB_URL=" + s.lrclibUrl +
                       "\n");
    }

    // Plays the song at 2.5 s with the given names and returns its block; its standard
    // error (diagnostics, message boxes) lands in err. A proxy from the environment
    // must not stand between velo and the simulator.
    velotest::CommandResult Play(const std::string& title = kTitle,
                                 const std::string& artist = kArtist,
                                 const std::string& program = VELO_BIN_DIR "/velo") {
        return velotest::RunCommand(
            "cd " + dir_.path().string() +
            " && env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY -u all_proxy"
            " -u ALL_PROXY VELO_HTTP_TIMEOUT_MS=500 VELO_WINDIR=" +
            dir_.File("settings") + " timeout 20 " + program + " play song.mp3 --title '" + title +
            "' --artist '" + artist + "' --at 2500 --verbose 2>" + dir_.File("err"));
    }
    static std::string Block(const std::string& caption, const std::string& view) {
        return "@2500\ncaption: " + caption + "\n" + view + "\n--\n";
    }

    // The logged requests in order, each as its method and path without the query.
    Requests Asked() const {
        Requests asked;
        const std::string log = ReadFile(log_);
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(at, end - at);
            if (line.rfind("GET /", 0) == 0 || line.rfind("POST /", 0) == 0)
                asked.push_back(line.substr(0, line.find_first_of("? ", line.find(' ') + 1)));
            at = end + 1;
        }
        return asked;
    }
    std::vector<std::string> Downloaded() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.File("down")))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::string Stored() const { return ReadFile(dir_.File("down/" + kStoredName)); }

    velotest::TempDir dir_;
    std::string log_ = dir_.File("requests.log");
};

TEST_F(OnlinePlay, EachSourceAloneFindsDownloadsAndStoresTheLyricUnderItsSafeName) {
    auto sim = Start();
    const Sources all = All(*sim);
    struct Case {
        const char* name;
        Sources sources;
        Requests expect;
    } cases[] = {
        {"xml", {all.xmlHost, all.xmlPort, "", "", ""}, {kXmlSearch, kXmlFile}},
        {"query", {"", "", all.queryHost, all.queryPort, ""}, {kQuery, kQueryFile}},
        {"lrclib", {"", "", "", "", all.lrclibUrl}, {kLrclib}},
    };
    for (const Case& c : cases) {
        Settings(c.sources);
        velotest::CommandResult run = Play();
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(run.out, Block(kPlaying, kView)) << c.name;
        EXPECT_EQ(Asked(), c.expect) << c.name;
        EXPECT_EQ(Downloaded(), std::vector<std::string>{kStoredName}) << c.name;
        EXPECT_EQ(Stored(), kLyric) << c.name;
    }
}

TEST_F(OnlinePlay, LegacyPeersAreAskedAndReadInGbkAndTheirLyricIsStoredAsItArrived) {
    const std::string utf8 =
        "[00:01.00]故事的小黄花\n[00:02.00]从出生那年就飘着\n[00:03.00]童年的荡秋千\n"
        "[00:04.00]随记忆一直晃到现在\n";
    const std::string gbk = win::Utf8ToLegacy(utf8).value();
    dir_.Write("served/周杰伦 - 晴天.lrc", gbk);
    auto sim = Start({"--legacy"});
    const Sources all = All(*sim);
    // LRCLIB speaks JSON, so its lyric arrives in UTF-8.
    struct Case {
        const char* name;
        Sources sources;
        std::string stored;
    } cases[] = {
        {"xml", {all.xmlHost, all.xmlPort, "", "", ""}, gbk},
        {"query", {"", "", all.queryHost, all.queryPort, ""}, gbk},
        {"lrclib", {"", "", "", "", all.lrclibUrl}, utf8},
    };
    for (const Case& c : cases) {
        Settings(c.sources);
        velotest::CommandResult run = Play("晴天", "周杰伦");
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(run.out, Block("正在播放 : 周杰伦 - 晴天",
                                 "故事的小黄花\n*> 从出生那年就飘着   \n童年的荡秋千"))
            << c.name;
        EXPECT_EQ(ReadFile(dir_.File("down/周杰伦 - 晴天.lrc")), c.stored) << c.name;
    }
}

TEST_F(OnlinePlay, TheStoredLyricIsFoundInTheDownloadFolderNextTimeWithoutAsking) {
    auto sim = Start();
    Settings(All(*sim));
    ASSERT_EQ(Play().out, Block(kPlaying, kView));
    fs::remove(log_);
    EXPECT_EQ(Play().out, Block(dir_.File("down/" + kStoredName), kView));
    EXPECT_EQ(Asked(), Requests{});
}

TEST_F(OnlinePlay, NothingFoundAnywhereLeavesTheFailureStatusAndNoFile) {
    auto sim = Start();
    Settings(All(*sim));
    velotest::CommandResult run = Play("Nowhere");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, Block("正在载入歌词...", ""));
    EXPECT_EQ(Asked(), (Requests{kXmlSearch, kQuery, kLrclib}));
    EXPECT_EQ(Downloaded(), std::vector<std::string>{});
}

TEST_F(OnlinePlay, WithAutoDownloadOffNothingIsAskedAndTheStatusStaysNone) {
    auto sim = Start();
    Settings(All(*sim), "0");
    velotest::CommandResult run = Play();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, Block("歌词 - 无", ""));
    EXPECT_EQ(Asked(), Requests{});
    EXPECT_EQ(Downloaded(), std::vector<std::string>{});
}

TEST_F(OnlinePlay, AFailingXmlServiceFallsThroughToTheQueryService) {
    const std::string box = "[Velo 霁川歌词] Couldn't connect to server";
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        bool deadPort;
        Requests expect;
    } cases[] = {
        {"dead port", {}, true, {kQuery, kQueryFile}},
        {"slow answer",
         {"--fault-path", "/searchlyrics.htm", "--delay", "5000"},
         false,
         {kXmlSearch, kQuery, kQueryFile}},
        {"link not found",
         {"--fault-path", "/lrc/", "--status", "404"},
         false,
         {kXmlSearch, kXmlFile, kQuery, kQueryFile}},
    };
    for (const Case& c : cases) {
        auto sim = Start(c.faults);
        Sources sources = All(*sim);
        sources.lrclibUrl.clear();
        if (c.deadPort) sources.xmlPort = std::to_string(velotest::DeadPort());
        Settings(sources);
        velotest::CommandResult run = Play();
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(run.out, Block(kPlaying, kView)) << c.name;
        EXPECT_EQ(Asked(), c.expect) << c.name;
        EXPECT_EQ(Stored(), kLyric) << c.name;
        // Only the connection's failure is a message box; without a display it is a
        // diagnostic line and answers itself.
        EXPECT_EQ(ReadFile(dir_.File("err")).find(box) != std::string::npos, c.deadPort) << c.name;
    }
}

// The engine reads its script from its own folder, so the select_online cases run an
// installed copy of the programs beside an edited copy of the default script.
TEST_F(OnlinePlay, TheScriptsSelectOnlineChoosesTheServicesBeforeLrclib) {
    const std::string defaultScript = ReadFile(VELO_BIN_DIR "/SmartSearch.dat");
    const std::string choice = "sub: select_online\nreturn 11\nend;";
    const size_t at = defaultScript.find(choice);
    ASSERT_NE(at, std::string::npos);
    const fs::path install = dir_.File("install");
    fs::create_directories(install);
    for (const auto& entry : fs::directory_iterator(VELO_BIN_DIR)) {
        if (!entry.is_regular_file() || entry.path().filename() == "SmartSearch.dat") continue;
        std::error_code linked;
        fs::create_hard_link(entry.path(), install / entry.path().filename(), linked);
        if (linked) fs::copy_file(entry.path(), install / entry.path().filename());
    }

    auto sim = Start();
    struct Case {
        const char* answer;
        Requests expect;
    } cases[] = {
        {"01", {kXmlSearch, kXmlFile}},
        {"10", {kQuery, kQueryFile}},
        {"00", {kLrclib}},
        // An empty answer asks the query service only.
        {"", {kQuery, kQueryFile}},
    };
    for (const Case& c : cases) {
        std::string script = defaultScript;
        script.replace(at, choice.size(),
                       "sub: select_online\nreturn " + std::string(c.answer) + "\nend;");
        dir_.Write("install/SmartSearch.dat", script);
        Settings(All(*sim));
        velotest::CommandResult run = Play(kTitle, kArtist, (install / "velo").string());
        EXPECT_EQ(run.exitCode, 0) << c.answer;
        EXPECT_EQ(run.out, Block(kPlaying, kView)) << c.answer;
        EXPECT_EQ(Asked(), c.expect) << c.answer;
        EXPECT_EQ(Stored(), kLyric) << c.answer;
    }
}

}  // namespace
