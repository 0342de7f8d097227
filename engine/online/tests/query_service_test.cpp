// The query-string lyric service against the simulator.
#include "engine/online/query_service.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/online/auto_fetch.h"
#include "engine/online/tests/online_fixture.h"
#include "platform/win/codepage.h"

namespace {

using velotest::LyricOfSize;

// Calls the automatic fetch with buffers the tests can inspect afterwards. The source text starts
// as "untouched", which shows whether a fetch wrote a URL there at all.
class QueryService : public velotest::OnlineTest {
  protected:
    int Fetch(const char* artist, const char* title) {
        return AutoFetchQueryService(source, sizeof source, artist, title, lyric);
    }
    // How often the simulator was asked for a path.
    int Asked(const std::string& path) const {
        // The pattern takes in the whole request line up to its line end, so a path that merely
        // begins with the wanted one is not counted.
        const std::string log = Requests(), line = "GET " + path + " HTTP/1.1\r\n";
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }
    // The name must already be percent-encoded; it is joined to the address as it stands.
    std::string FileUrl(const std::string& encodedName) const {
        return sim->Url("/51lrc/" + encodedName);
    }

    char source[256] = "untouched";
    ByteBuffer lyric;
};

// Encoding works byte by byte with upper-case hex digits, so a two-byte UTF-8 character becomes
// two escapes. The last case passes its length because a plain literal would end at the zero byte.
TEST(QueryServiceText, PercentEncodingKeepsOnlyUnreservedAscii) {
    struct Case {
        std::string in, expect;
    } cases[] = {
        {"", ""},
        {"Az09-._~", "Az09-._~"},
        {"a b&c=d+e/f?", "a%20b%26c%3Dd%2Be%2Ff%3F"},
        {"\xC3\xA9\x01", "%C3%A9%01"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.in), c.expect) << c.in;
}

// Artist and title are converted to the legacy code page first and percent-encoded second; the
// other way round the escapes would spell UTF-8 bytes. An empty artist keeps its "gs=" parameter.
// The download base names the port only when it is not 80.
TEST(QueryServiceText, TheQueryHoldsArtistTitleAndFlagInGbk) {
    EXPECT_EQ(QuerySearchObject("AC DC", "Rock & Roll"),
              "/player/111getlrc1122.asp?gs=AC%20DC&gm=Rock%20%26%20Roll&flag=2");
    EXPECT_EQ(QuerySearchObject("", "歌"), "/player/111getlrc1122.asp?gs=&gm=" +
                                               PercentEncode(*win::Utf8ToLegacy("歌")) + "&flag=2");
    EXPECT_EQ(QueryDownloadBase("lrc.example", 80), "http://lrc.example/51lrc/");
    EXPECT_EQ(QueryDownloadBase("lrc.example", 8080), "http://lrc.example:8080/51lrc/");
}

// The limit for one text is 255 bytes: 256 are skipped and the scan goes on, 255 are kept. A start
// marker without an end stops the scan but keeps what was found before it.
TEST(QueryServiceText, MarkersCutOutEachTextInPageOrder) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> expect;
    } cases[] = {
        {"three paths", "<a song path=\"A\"><b song path=\"B\" song path=\"C\">", {"A", "B", "C"}},
        {"none", "<html>no songs</html>", {}},
        {"start without end ends the search", "song path=\"A\" song path=\"B", {"A"}},
        {"empty text", "song path=\"\"", {""}},
        {"longer than 255 bytes is passed over",
         "song path=\"" + std::string(256, 'x') + "\" song path=\"" + std::string(255, 'y') + "\"",
         {std::string(255, 'y')}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list{"before"};
        // As with the line splitter, texts are appended and the result counts the entry that was
        // there before.
        EXPECT_EQ(ExtractBetweenMarkers(c.page, "song path=\"", "\"", list),
                  static_cast<int>(c.expect.size() + 1))
            << c.name;
        list.erase(list.begin());
        EXPECT_EQ(list, c.expect) << c.name;
    }
}

// Trimming touches only the ends, so "a b.lrc" keeps its blank. A path of blanks alone becomes an
// empty entry and is not dropped.
TEST(QueryServiceText, LyricPathsLoseBlanksAndQuotesAroundThem) {
    EXPECT_EQ(LyricPaths("song path=\" x.lrc \" song path=\"  \" song path=\"a b.lrc\""),
              (std::vector<std::string>{"x.lrc", "", "a b.lrc"}));
}

// The page lists A, B and C. C is tried first and its 200 bytes are enough, so the fetch stops
// there and the source names C's address.
TEST_F(QueryService, TheLastPathIsDownloadedFirstWithTheServicesHeader) {
    for (const char* name : {"A", "B", "C"})
        lyrics.Write(std::string("Alpha - Song ") + name + ".lrc", LyricOfSize(200));
    Start();
    EXPECT_EQ(Fetch("Alpha", "Song"), 200);
    EXPECT_EQ(Asked("/player/111getlrc1122.asp?gs=Alpha&gm=Song&flag=2"), 1);
    EXPECT_EQ(Asked("/51lrc/Alpha%20-%20Song%20C.lrc"), 1);
    // Counts cannot be negative, so a sum of 0 proves that neither file was requested.
    EXPECT_EQ(Asked("/51lrc/Alpha%20-%20Song%20B.lrc") + Asked("/51lrc/Alpha%20-%20Song%20A.lrc"),
              0);
    EXPECT_EQ(source, FileUrl("Alpha%20-%20Song%20C.lrc"));
    EXPECT_NE(Requests().find("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"),
              std::string::npos);
}

// The fault mended here: a short download used to stay in front of the next one.
TEST_F(QueryService, EachDownloadAttemptStartsFromAnEmptyBuffer) {
    // File b stands last on the page and is tried first. Its 60 bytes are too short, so the fetch
    // moves on to a.
    lyrics.Write("Alpha - Song a.lrc", LyricOfSize(500));
    lyrics.Write("Alpha - Song b.lrc", LyricOfSize(60));
    Start();
    lyric.AssignText("left by the caller");
    // Exactly 500 proves that neither the 60 bytes of the first attempt nor the caller's text is
    // still in the buffer.
    EXPECT_EQ(Fetch("Alpha", "Song"), 500);
    EXPECT_EQ(std::string(lyric.Data(), lyric.Size()), LyricOfSize(500));
    EXPECT_EQ(Asked("/51lrc/Alpha%20-%20Song%20b.lrc"), 1) << "the short one came first";
    EXPECT_EQ(source, FileUrl("Alpha%20-%20Song%20a.lrc"));
}

// 100 bytes still count as too short, so after b the fetch goes on to a. The buffer and the source
// then belong to the last attempt, even though its 40 bytes are fewer than b's 100.
TEST_F(QueryService, WhenEveryDownloadIsShortTheLastAttemptIsKept) {
    lyrics.Write("Alpha - Song a.lrc", LyricOfSize(40));
    lyrics.Write("Alpha - Song b.lrc", LyricOfSize(100));
    Start();
    EXPECT_EQ(Fetch("Alpha", "Song"), 40);
    EXPECT_EQ(source, FileUrl("Alpha%20-%20Song%20a.lrc"));
}

// The faults apply to the search path only, so a download would have worked if one had been tried.
// The source is not reset between the cases, so a write in one of them would also show in the
// later ones.
TEST_F(QueryService, AnUnusableSearchAnswerDownloadsNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* title;
    } cases[] = {
        {"error status", {"--status", "404", "--fault-path", "/player/"}, "Song"},
        {"no Content-Length", {"--no-content-length", "--fault-path", "/player/"}, "Song"},
        {"no song path", {}, "Nothing"},
    };
    for (const Case& c : cases) {
        Start(c.options);
        EXPECT_EQ(Fetch("Alpha", c.title), 0) << c.name;
        EXPECT_STREQ(source, "untouched") << c.name;
        EXPECT_EQ(Requests().find("/51lrc/"), std::string::npos) << c.name;
    }
}

// The simulator answers in the legacy code page, yet the singer's name is found as UTF-8, so the
// page was decoded before it was appended. The result is the size of the whole response, "old:"
// included.
TEST_F(QueryService, TheSearchAppendsThePageAsUtf8) {
    lyrics.Write("歌手 - 晴天.lrc", kLyric);
    Start({"--legacy"});
    ByteBuffer response;
    response.AssignText("old:");
    const int size = SearchQueryService("/m/x.mp3", "歌手", "晴天", response);
    const std::string page(response.Data(), response.Size());
    EXPECT_EQ(size, static_cast<int>(page.size()));
    EXPECT_EQ(page.rfind("old:<html>", 0), 0u);
    EXPECT_NE(page.find("singer=\"歌手\""), std::string::npos) << page;
}

// An empty title gives -1, a missing host or connection -2. Only the connection that was really
// tried and failed shows a message box; an empty host stays silent.
TEST_F(QueryService, FailuresBeforeTheSearchGiveTheirCodes) {
    Start();
    EXPECT_EQ(Fetch("Alpha", ""), -1);
    settings::Writable().queryHost = "";
    EXPECT_EQ(Fetch("Alpha", "Song"), -2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Requests(), "");
    settings::Writable().queryHost = "127.0.0.1";
    settings::Writable().queryPort = velotest::DeadPort();
    ByteBuffer response;
    EXPECT_EQ(SearchQueryService("", "Alpha", "Song", response), -2);
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
