// The lyric-service simulator answers the three protocols the way the online code reads
// them, asked through the HTTP client as the engine asks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/http/http.h"
#include "platform/win/codepage.h"
#include "testing/temp_dir.h"
#include "tools/lyricsim_process.h"

namespace {

using nlohmann::json;
using velotest::LyricSim;
using velotest::TempDir;

// The tags feed later checks: the album name, and a length of 3:05 that must come out as 185
// seconds.
const std::string kTimed = "[al:Bookends]\n[length:3:05]\n[00:01.00]first\n[00:02.00]second\n";
const std::string kPlain = "just words\nno times\n";

// A status of 0 means that no answer or no status code arrived.
struct Reply {
    int status = 0;
    std::string body;
};

// Takes over the response and reads it to its end. A null file gives status 0 and an empty body,
// so a failed request shows up in the status checks and does not crash the test.
Reply Read(std::unique_ptr<http::HttpFile> file) {
    Reply reply;
    if (!file) return reply;
    reply.status = file->QueryInfoStatusCode().value_or(0);
    char block[4096];
    for (size_t n; (n = file->Read(block, sizeof block)) > 0;) reply.body.append(block, n);
    return reply;
}

// One attribute of the nth element named tag in a document, as it stands.
std::string Attribute(const std::string& doc, const std::string& tag, const std::string& name,
                      int nth = 0) {
    // nth counts from 0. The space after the tag keeps a longer element name from matching, and
    // each further search starts one character past the last hit.
    size_t at = std::string::npos;
    for (int i = 0; i <= nth; ++i) {
        at = doc.find("<" + tag + " ", at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return "(none)";
    }
    // The element's closing bracket bounds the search, so an attribute missing here is not taken
    // from a later element.
    const size_t end = doc.find('>', at);
    const size_t start = doc.find(" " + name + "=\"", at);
    if (start == std::string::npos || start > end) return "(none)";
    // Skips the leading space, the name, the equals sign and the opening quote: the name's length
    // plus 3.
    const size_t value = start + name.size() + 3;
    return doc.substr(value, doc.find('"', value) - value);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// value() throws when the text has no legacy form, so an unsuitable test string ends the test at
// once.
std::string Gbk(const std::string& utf8) {
    return win::Utf8ToLegacy(utf8).value();
}

std::string PercentEncode(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned because isalnum and the table index need values from 0 to
    // 255; a GBK byte such as 0xC7 becomes %C7. Everything but letters and digits is escaped.
    for (unsigned char c : bytes) {
        if (isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += {'%', kHex[c >> 4], kHex[c & 0x0F]};
        }
    }
    return out;
}

// Each test gets its own folder of lyrics and starts its own simulator on it. The files cover two
// titles that share a beginning, a GBK lyric with a Chinese name, a lyric without times, and a
// file that is no lyric.
class LyricSimTest : public testing::Test {
  protected:
    void SetUp() override {
        // A proxy set in the environment must not come between the client and the simulator on
        // 127.0.0.1.
        unsetenv("http_proxy");
        dir.Write("Simon & Garfunkel - The Boxer.lrc", kTimed);
        dir.Write("Simon & Garfunkel - The Boxer (Live).lrc", kTimed);
        dir.Write("周杰伦 - 晴天.lrc", Gbk("[00:01.00]故事的小黄花\n"));
        dir.Write("Plain - Words.lrc", kPlain);
        dir.Write("notes.txt", "not a lyric");
    }

    std::unique_ptr<LyricSim> Start(std::vector<std::string> options = {}) {
        // The folder goes first on the command line, ahead of the options a test adds.
        options.insert(options.begin(), dir.path().string());
        auto sim = std::make_unique<LyricSim>(options);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_GT(sim->port(), 0);
        return sim;
    }

    // The XML service's request as the engine sends it: GBK, escaped, one line.
    Reply XmlSearch(const LyricSim& sim, const std::string& artist, const std::string& title) {
        // Artist and title go into the XML as they are, so a caller must pass "&amp;" for an
        // ampersand.
        auto connection = session.GetHttpConnection("127.0.0.1", sim.port());
        auto request = connection->OpenRequest("POST", "/searchlyrics.htm");
        request->SendRequest(
            Gbk("<?xml version='1.0' encoding='gb2312'?><search filetype='lyrics' artist='" +
                artist + "' title='" + title +
                "' ProtoVer='0.9' ClientVer='3.1.1141' ClientName='x' RegCode='' />"));
        return Read(std::move(request));
    }

    Reply Get(const std::string& url) { return Read(session.OpenUrl(url)); }

    TempDir dir;
    http::Session session;
};

TEST_F(LyricSimTest, XmlSearchListsEachMatchWithALinkToItsFile) {
    auto sim = Start();
    // The lower-case artist and the title shared by both Boxer files check that case is ignored
    // and that part of a title is enough.
    const Reply reply = XmlSearch(*sim, "simon &amp; garfunkel", "The Boxer");
    ASSERT_EQ(reply.status, 200);
    const std::string& doc = reply.body;
    EXPECT_NE(doc.find("<return result=\"OK\">"), std::string::npos) << doc;
    EXPECT_EQ(Count(doc, "<fileinfo "), 2u) << doc;
    // The live version is expected first, as in byte order of the file names: after "The Boxer" a
    // space (0x20) comes before a dot (0x2E). Index 1 is therefore the plain title in the checks
    // below.
    EXPECT_EQ(Attribute(doc, "fileinfo", "filename"),
              "Simon &amp; Garfunkel - The Boxer (Live).lrc");
    EXPECT_EQ(Attribute(doc, "fileinfo", "filename", 1), "Simon &amp; Garfunkel - The Boxer.lrc");
    EXPECT_EQ(Attribute(doc, "fileinfo", "artist", 1), "Simon &amp; Garfunkel");
    EXPECT_EQ(Attribute(doc, "fileinfo", "title", 1), "The Boxer");
    EXPECT_EQ(Attribute(doc, "fileinfo", "album", 1), "Bookends");
    const std::string link = Attribute(doc, "fileinfo", "link", 1);
    // Spelled out because PercentEncode would also escape the hyphen and the dots, which the link
    // keeps.
    EXPECT_EQ(link, sim->Url("/lrc/Simon%20%26%20Garfunkel%20-%20The%20Boxer.lrc"));
    EXPECT_EQ(Get(link).body, kTimed);

    // Artist and title arrive in GBK and are matched as text.
    const Reply chinese = XmlSearch(*sim, "周杰伦", "晴天");
    EXPECT_EQ(Count(chinese.body, "<fileinfo "), 1u) << chinese.body;
    EXPECT_EQ(Attribute(chinese.body, "fileinfo", "title"), "晴天");
    // The download returns the file's own GBK bytes, not a UTF-8 copy.
    EXPECT_EQ(Get(Attribute(chinese.body, "fileinfo", "link")).body,
              Gbk("[00:01.00]故事的小黄花\n"));
}

TEST_F(LyricSimTest, XmlSearchWithoutAMatchSaysNotFound) {
    auto sim = Start();
    // The cases are an unknown title, an unknown artist and an empty title. An artist alone is not
    // enough for a match here.
    for (auto [artist, title] :
         {std::pair{"Simon", "Nobody"}, {"Nobody", "The Boxer"}, {"Simon", ""}}) {
        const Reply reply = XmlSearch(*sim, artist, title);
        EXPECT_NE(reply.body.find("<return result=\"NOT_FOUND\">"), std::string::npos) << title;
        EXPECT_EQ(Count(reply.body, "<fileinfo"), 0u);
    }
}

TEST_F(LyricSimTest, QueryPageNamesSongPathsUnderItsLyricFolder) {
    auto sim = Start();
    const Reply page = Get(sim->Url("/player/111getlrc1122.asp?gs=" + PercentEncode(Gbk("周杰伦")) +
                                    "&gm=" + PercentEncode(Gbk("晴天")) + "&flag=2"));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(Count(page.body, "song path=\""), 1u) << page.body;
    // The path is relative to the lyric folder and is appended exactly as the page gives it.
    const std::string path = Attribute(page.body, "song", "path");
    EXPECT_EQ(Get(sim->Url("/51lrc/" + path)).body, Gbk("[00:01.00]故事的小黄花\n"));

    const Reply two =
        Get(sim->Url("/player/111getlrc1122.asp?gs=Simon%20%26%20Garfunkel&gm=boxer&flag=2"));
    EXPECT_EQ(Count(two.body, "song path=\""), 2u) << two.body;
    // A search without a match is still a 200 page, just without songs, while a missing file is a
    // 404. The artist may be empty here.
    const Reply none = Get(sim->Url("/player/111getlrc1122.asp?gs=&gm=Nothing&flag=2"));
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(Count(none.body, "song path="), 0u);
    EXPECT_EQ(Get(sim->Url("/51lrc/Nobody%20-%20Nothing.lrc")).status, 404);
}

TEST_F(LyricSimTest, LrclibSearchAndGetAnswerRecords) {
    auto sim = Start();
    const Reply reply = Get(sim->Url("/api/search?track_name=The%20Boxer&artist_name=simon"));
    ASSERT_EQ(reply.status, 200);
    const json records = json::parse(reply.body);
    ASSERT_TRUE(records.is_array());
    ASSERT_EQ(records.size(), 2u);
    // The same order as in the XML answer, so index 1 is again the plain title, not the live one.
    const json& boxer = records[1];
    EXPECT_EQ(boxer["trackName"], "The Boxer");
    EXPECT_EQ(boxer["artistName"], "Simon & Garfunkel");
    EXPECT_EQ(boxer["albumName"], "Bookends");
    EXPECT_EQ(boxer["duration"], 185);
    EXPECT_EQ(boxer["instrumental"], false);
    EXPECT_EQ(boxer["syncedLyrics"], kTimed);
    // The plain text loses the times, the header tags and the last line break; the synced text
    // above is the whole file.
    EXPECT_EQ(boxer["plainLyrics"], "first\nsecond");

    // The id from a search must lead back to the same record, compared field by field as JSON.
    const Reply got = Get(sim->Url("/api/get/" + std::to_string(boxer["id"].get<long long>())));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(json::parse(got.body), boxer);

    // A lyric without times has no synced text; GBK files come out as UTF-8.
    const json plain = json::parse(Get(sim->Url("/api/search?track_name=words")).body);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(plain[0]["syncedLyrics"].is_null());
    EXPECT_EQ(plain[0]["plainLyrics"], "just words\nno times");
    const json chinese = json::parse(Get(sim->Url("/api/search?q=%E6%99%B4%E5%A4%A9")).body);
    ASSERT_EQ(chinese.size(), 1u);
    EXPECT_EQ(chinese[0]["syncedLyrics"], "[00:01.00]故事的小黄花\n");

    // No match is an empty array, but a search without any terms is a bad request.
    EXPECT_EQ(Get(sim->Url("/api/search?track_name=Nothing")).body, "[]");
    const Reply missing = Get(sim->Url("/api/get/1"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(json::parse(missing.body)["name"], "TrackNotFound");
    EXPECT_EQ(Get(sim->Url("/api/search")).status, 400);
}

TEST_F(LyricSimTest, LegacyAnswersComeInGbk) {
    auto sim = Start({"--legacy"});
    const Reply xml = XmlSearch(*sim, "周杰伦", "晴天");
    // The artist and title in the answer are Chinese, so their GBK bytes fail as UTF-8; an ASCII
    // song could not tell the two encodings apart.
    EXPECT_FALSE(win::IsValidUtf8(xml.body));
    // Converted first because the expected artist is a UTF-8 literal.
    EXPECT_EQ(Attribute(win::ToUtf8(xml.body), "fileinfo", "artist"), "周杰伦");
    const Reply page =
        Get(sim->Url("/player/111getlrc1122.asp?gs=&gm=" + PercentEncode(Gbk("晴天")) + "&flag=2"));
    EXPECT_FALSE(win::IsValidUtf8(page.body));
    // The marker is plain ASCII, so it can be counted in the GBK page without converting.
    EXPECT_EQ(Count(page.body, "song path=\""), 1u);
}

TEST_F(LyricSimTest, FaultsApplyOnlyUnderTheFaultPathAndRequestsAreLogged) {
    // The log gets a folder of its own, apart from the lyrics being served.
    TempDir logDir;
    const std::string log = logDir.File("requests.log");
    auto sim = Start({"--log", log, "--fault-path", "/51lrc/", "--status", "503"});
    const Reply page = Get(sim->Url("/player/111getlrc1122.asp?gs=Plain&gm=Words&flag=2"));
    EXPECT_EQ(page.status, 200);
    const Reply file = Get(sim->Url("/51lrc/" + Attribute(page.body, "song", "path")));
    // The fault replaces the status alone; the lyric still arrives as the body.
    EXPECT_EQ(file.status, 503);
    EXPECT_EQ(file.body, kPlain);
    // The reply does not matter here; the call puts a POST with a body into the log.
    XmlSearch(*sim, "Plain", "Words");

    const std::string logged = velotest::ReadFile(log);
    const size_t query =
        logged.find("GET /player/111getlrc1122.asp?gs=Plain&gm=Words&flag=2 HTTP/1.1\r\n");
    const size_t download = logged.find("GET /51lrc/Plain%20-%20Words.lrc HTTP/1.1\r\n");
    const size_t post = logged.find("POST /searchlyrics.htm HTTP/1.1\r\n");
    ASSERT_NE(query, std::string::npos) << logged;
    ASSERT_NE(download, std::string::npos) << logged;
    ASSERT_NE(post, std::string::npos) << logged;
    // The requests ran one after another, so their places in the log must follow the same order.
    EXPECT_LT(query, download);
    EXPECT_LT(download, post);
    // The search starts at the POST line, so the text found belongs to that request or to
    // something after it. ASCII names read the same in GBK.
    EXPECT_NE(logged.find("artist='Plain' title='Words'", post), std::string::npos)
        << "bodies are logged";
}

TEST_F(LyricSimTest, BadCommandLinesAreRefused) {
    for (std::vector<std::string> args : {std::vector<std::string>{},
                                          {"--port"},
                                          {dir.path().string(), "--port", "x"},
                                          {dir.path().string(), "--status", "42"},
                                          {dir.path().string(), "--bogus"}}) {
        // Built directly, since Start expects a running simulator; port 0 means that it did not
        // come up.
        LyricSim sim(args);
        EXPECT_EQ(sim.port(), 0);
    }
    // Port 0 on the command line is valid and must end in a real port, which shows that the option
    // itself is not what was refused above.
    LyricSim chosen({dir.path().string(), "--port", "0"});
    EXPECT_GT(chosen.port(), 0);
}

}  // namespace
