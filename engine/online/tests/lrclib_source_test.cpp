// LRCLIB asked end to end: the simulator serves a folder of lyrics on loopback as
// LRCLIB's /api/search and /api/get/ID, and misbehaves on request.
#include "engine/online/lrclib_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/online/auto_fetch.h"
#include "engine/settings/settings_state_internal.h"
#include "testing/temp_dir.h"
#include "tools/lyricsim_process.h"

namespace {

using velotest::LyricSim;
using velotest::TempDir;

// Runs LRCLIB search, download and automatic fetch against a simulator process on loopback. The
// fixture writes lyric files to a temporary folder; Start launches the simulator over it and
// points the process-wide lrclibUrl setting there, so it comes before the calls under test. The
// tests then compare return codes, the lyric buffer, the source text and the request log. Success
// returns a byte count or a number of records, 0 means no usable lyric, -1 a missing title and -2
// no answer from the server.
const std::string kSong =
    "[ar:Alpha]\n[al:Best]\n[length:3:35]\n[00:01.00]first line\n[00:02.50]second line\n";
// Without tags this record has no album or length, so its description ends in "(, 0:00)".
const std::string kLive = "[00:01.00]live line\n";
const std::string kNight = "[00:03.00]夜\n";

class LrclibTest : public testing::Test {
  protected:
    void SetUp() override {
        // Inherited proxy variables could send the loopback requests elsewhere, and an inherited
        // timeout would alter the slow-server case.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY", "VELO_HTTP_TIMEOUT_MS"}) {
            unsetenv(name);
        }
        // The simulator matches by parts of names, so all three are found for the song;
        // only "Alpha - Song" matches it whole, and the plain one has no timed lyric.
        lyrics.Write("ALPHA - song (live).lrc", kLive);
        lyrics.Write("Alpha - Song.lrc", kSong);
        lyrics.Write("Alpha - Song Plain.lrc", "[ar:Alpha]\nplain words only\n");
        lyrics.Write("Tom & Jerry - 夜曲 #1+2.lrc", kNight);
    }
    // A test's local simulator is already gone when this runs. The settings and the environment
    // outlive the test, so both are put back for the next one.
    void TearDown() override {
        settings::ResetState();
        unsetenv("VELO_HTTP_TIMEOUT_MS");
    }

    // A simulator with the given options, which LRCLIB's setting points at.
    std::unique_ptr<LyricSim> Start(std::vector<std::string> options = {}) {
        // The folder and log options go in front of the caller's. The vector is taken by value, so
        // the caller's copy stays as it was.
        options.insert(options.begin(), {lyrics.path().string(), "--log", logPath});
        auto sim = std::make_unique<LyricSim>(options);
        // ASSERT_GT needs a function returning void, so a failed start is recorded here and the
        // test carries on.
        EXPECT_GT(sim->port(), 0);
        settings::Writable().lrclibUrl = sim->Url("/");
        return sim;
    }

    int AutoFetch(const char* artist, const char* title) {
        return AutoFetchLrclib(source, sizeof source, artist, title, lyric);
    }
    // Built from pointer and size, so the comparison covers exactly the bytes the buffer counts.
    std::string Lyric() { return std::string(lyric.Data(), static_cast<size_t>(lyric.Size())); }

    TempDir lyrics;
    TempDir scratch;
    // Initialised from scratch, which must therefore be declared above it. The log has a folder of
    // its own, apart from the lyrics being served.
    const std::string logPath = scratch.File("requests.log");
    // Starts non-empty so that a failed fetch can be seen to clear it.
    char source[256] = "old source";
    ByteBuffer lyric;
};

TEST_F(LrclibTest, SearchListsRecordsWithSyncedLyricsTheWholeMatchFirst) {
    auto sim = Start();
    std::vector<LrclibRecord> records = {{"earlier", "kept"}};
    // The return value counts the records added, 2, not the vector's final size of 3. The
    // plain-text file matches the search too but is dropped for want of a timed lyric.
    ASSERT_EQ(SearchLrclib("alpha", "SONG", records), 2);
    ASSERT_EQ(records.size(), 3u) << "records are appended";
    EXPECT_EQ(records[1].display, "Alpha - Song (Best, 3:35)");
    EXPECT_EQ(records[2].display, "ALPHA - song (live) (, 0:00)");
    for (size_t i = 1; i < records.size(); ++i) {
        // rfind with position 0 tests for a prefix: it yields 0 when the URL starts with the given
        // text.
        EXPECT_EQ(records[i].url.rfind(sim->Url("/api/get/"), 0), 0u) << records[i].url;
        EXPECT_TRUE(IsLrclibRecordUrl(records[i].url));
    }
    // The right host is not enough: a lyric file's address on the same server is not a record's.
    EXPECT_FALSE(IsLrclibRecordUrl(sim->Url("/lrc/Alpha%20-%20Song.lrc")));

    EXPECT_EQ(FetchLrclibLyric(records[1].url.c_str(), lyric), static_cast<int>(kSong.size()));
    EXPECT_EQ(Lyric(), kSong);
    EXPECT_EQ(FetchLrclibLyric(records[2].url.c_str(), lyric), static_cast<int>(kLive.size()));
    EXPECT_EQ(Lyric(), kLive);
}

TEST_F(LrclibTest, AutomaticFetchTakesTheBestRecordsLyricInPlaceOfTheBuffersBytes) {
    auto sim = Start();
    // Old bytes in the buffer must be replaced, not added to.
    lyric.AssignText("<html>an earlier failed download</html>");
    ASSERT_EQ(AutoFetch("alpha", "SONG"), static_cast<int>(kSong.size()));
    EXPECT_EQ(Lyric(), kSong);
    EXPECT_EQ(std::string(source).rfind(sim->Url("/api/get/"), 0), 0u) << source;

    // One request, naming Velo and its version.
    const std::string requests = velotest::ReadFile(logPath);
    // Ending the match at HTTP/1.1 pins the whole query, so an extra parameter or another order
    // fails.
    EXPECT_NE(requests.find("GET /api/search?track_name=SONG&artist_name=alpha HTTP/1.1\r\n"),
              std::string::npos)
        << requests;
    EXPECT_NE(requests.find("User-Agent: Velo v1.07a\r\n"), std::string::npos) << requests;
    // The lyric comes out of the search answer itself. The source names the record's URL, yet that
    // URL is not requested.
    EXPECT_EQ(requests.find("/api/get/"), std::string::npos) << requests;
}

// Left unencoded, & would split the artist into two parameters, # would end the query and + could
// be read as a space. Each UTF-8 byte is encoded by itself, so 夜 becomes %E5%A4%9C.
TEST_F(LrclibTest, ArtistAndTitleTravelPercentEncoded) {
    auto sim = Start();
    ASSERT_EQ(AutoFetch("Tom & Jerry", "夜曲 #1+2"), static_cast<int>(kNight.size()));
    EXPECT_EQ(Lyric(), kNight);
    EXPECT_NE(velotest::ReadFile(logPath).find(
                  "track_name=%E5%A4%9C%E6%9B%B2%20%231%2B2&artist_name=Tom%20%26%20Jerry "),
              std::string::npos);
}

TEST_F(LrclibTest, NothingToAskOrNothingFoundGivesNoLyric) {
    auto sim = Start();
    struct Case {
        const char* artist;
        const char* title;
        int expect;
    } cases[] = {
        {"Alpha", "No Such Song", 0},
        {"Alpha", "Song Plain", 0},  // found, but without a timed lyric
        {"Alpha", "", -1},
        {"Alpha", nullptr, -1},
    };
    for (const Case& c : cases) {
        // Refilled for every row, so the size check proves that this call emptied the buffer.
        lyric.AssignText("stale");
        EXPECT_EQ(AutoFetch(c.artist, c.title), c.expect) << c.artist;
        EXPECT_EQ(lyric.Size(), 0);
        EXPECT_STREQ(source, "");
        std::vector<LrclibRecord> records;
        EXPECT_EQ(SearchLrclib(c.artist, c.title, records), c.expect);
        EXPECT_TRUE(records.empty());
    }
    // A record that is gone.
    EXPECT_EQ(FetchLrclibLyric(sim->Url("/api/get/12345").c_str(), lyric), 0);

    // Switched off: nothing is asked.
    settings::Writable().lrclibUrl = "";
    // The log still holds the requests made above. With it removed, the final check reads empty
    // text unless a later request is logged.
    std::remove(logPath.c_str());
    EXPECT_EQ(AutoFetch("Alpha", "Song"), 0);
    std::vector<LrclibRecord> records;
    EXPECT_EQ(SearchLrclib("Alpha", "Song", records), 0);
    EXPECT_FALSE(IsLrclibRecordUrl(sim->Url("/api/get/1")));
    EXPECT_EQ(velotest::ReadFile(logPath), "");
}

TEST_F(LrclibTest, NoServerGivesNoConnection) {
    // A simulator that is gone leaves a port nobody listens on.
    std::string url;
    {
        auto sim = Start();
        // Taken while the simulator runs. It stops at the end of this block, but the setting keeps
        // pointing at its port.
        url = sim->Url("/api/get/1");
    }
    EXPECT_EQ(AutoFetch("Alpha", "Song"), -2);
    std::vector<LrclibRecord> records;
    EXPECT_EQ(SearchLrclib("Alpha", "Song", records), -2);
    EXPECT_EQ(FetchLrclibLyric(url.c_str(), lyric), -2);
}

TEST_F(LrclibTest, MisbehavingServersGiveNothingAndNeverHang) {
    // Half a second is well under the 5000 ms delay below, so that case ends in a timeout,
    // reported as -2 like a missing server.
    setenv("VELO_HTTP_TIMEOUT_MS", "500", 1);
    const struct {
        std::vector<std::string> options;
        // 1 stands for the size of kSong; other values are compared as they are.
        int expect;  // 1: the lyric arrives
    } cases[] = {
        {{"--status", "500"}, 0},
        {{"--huge", "9000000"}, 0},  // past the 8 MiB cap
        {{"--huge", "100000"}, 0},   // not JSON
        {{"--cut"}, 0},
        {{"--delay", "5000"}, -2},
        {{"--no-content-length"}, 1},
    };
    for (const auto& c : cases) {
        // Scoped to the loop body, so one simulator stops before the next starts with other
        // options.
        auto sim = Start(c.options);
        const int got = AutoFetch("Alpha", "Song");
        EXPECT_EQ(got, c.expect == 1 ? static_cast<int>(kSong.size()) : c.expect) << c.options[0];
        EXPECT_EQ(Lyric(), c.expect == 1 ? kSong : "") << c.options[0];
    }
}

}  // namespace
