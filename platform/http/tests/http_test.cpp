// The HTTP client against the lyric-service simulator on loopback.
#include "platform/http/http.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/free_port.h"
#include "testing/temp_dir.h"
#include "tools/lyricsim_process.h"

namespace {

using http::InternetError;
using Kind = http::InternetError::Kind;
using velotest::LyricSim;
using velotest::TempDir;

const std::string kLyric = "[ar:Alpha]\n[00:01.00]first line\n[00:02.50]second line\n";

// The whole body, read as the engine reads downloads: 4096-byte blocks until a short one.
std::string ReadAll(http::HttpFile& file, int* reads = nullptr) {
    // A full block can't show whether more follows, so the loop goes on until a read falls short.
    // A body of exactly 4096 bytes therefore takes two reads, the second giving 0.
    std::string body;
    char block[4096];
    size_t n;
    do {
        n = file.Read(block, sizeof block);
        body.append(block, n);
        if (reads) ++*reads;
    } while (n == sizeof block);
    return body;
}

// The kind of failure a call raises; nullopt when it raises none.
template <typename F>
std::optional<Kind> FailureOf(F&& call) {
    // Only InternetError is turned into a value; another exception type passes through and fails
    // the test. Each failure caught here must also carry a text.
    try {
        call();
    } catch (const InternetError& e) {
        EXPECT_STRNE(e.what(), "");
        return e.kind();
    }
    return std::nullopt;
}

class HttpTest : public testing::Test {
  protected:
    void SetUp() override {
        // libcurl reads the proxy variables and DefaultOptions the time-out, so values from the
        // developer's shell would change the results. Upper-case HTTP_PROXY is absent because
        // libcurl ignores it.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY", "VELO_HTTP_TIMEOUT_MS"}) {
            unsetenv(name);
        }
        dir.Write("Alpha - Song.lrc", kLyric);
    }

    // A simulator over dir with the given fault options.
    std::unique_ptr<LyricSim> Start(std::vector<std::string> options = {}) {
        // The served directory is the first argument, ahead of the fault options.
        options.insert(options.begin(), dir.path().string());
        auto sim = std::make_unique<LyricSim>(options);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so can't stand in a
        // function that returns one.
        EXPECT_GT(sim->port(), 0);
        return sim;
    }

    TempDir dir;
};

TEST_F(HttpTest, WholeUrlGetGivesStatusLengthAndBody) {
    auto sim = Start();
    http::Session session;
    auto file = session.OpenUrl(sim->Url("/lrc/Alpha%20-%20Song.lrc"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->QueryInfoStatusCode(), 200);
    // Compares an optional with a number, so a missing length fails as well as a wrong one.
    EXPECT_EQ(file->QueryContentLength(), kLyric.size());
    EXPECT_EQ(ReadAll(*file), kLyric);
    EXPECT_FALSE(file->SendRequest()) << "an opened URL comes sent";
}

TEST_F(HttpTest, ExtraHeaderLinesAreSentAndReplaceTheSessionAgent) {
    auto sim = Start();
    // The simulator's /echo answers with the request it received, so each row lists text that must
    // or must not appear there. The second row mixes "\n" and "\r\n" and expects both lines to go
    // out with "\r\n"; the third expects the request's own agent to displace the session's.
    struct Case {
        std::string headers;
        std::vector<std::string> sent;
        std::vector<std::string> notSent;
    } cases[] = {
        {"", {"User-Agent: Velo/1.0\r\n"}, {"X-"}},
        {"X-One: 1\nX-Two: 2\r\n", {"X-One: 1\r\nX-Two: 2\r\n", "User-Agent: Velo/1.0\r\n"}, {}},
        {"User-Agent: Mozilla/3.0 (compatible; Indy Library)\n",
         {"User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"},
         {"Velo/1.0"}},
    };
    http::SessionOptions options;
    options.agent = "Velo/1.0";
    http::Session session(options);
    for (const Case& c : cases) {
        auto file = session.OpenUrl(sim->Url("/echo"), c.headers);
        ASSERT_TRUE(file);
        const std::string request = ReadAll(*file);
        for (const auto& text : c.sent) EXPECT_NE(request.find(text), std::string::npos) << request;
        for (const auto& text : c.notSent)
            EXPECT_EQ(request.find(text), std::string::npos) << request;
    }
}

TEST_F(HttpTest, UrlBytesThatCannotStandInAUrlAreEscapedNotSent) {
    auto sim = Start();
    http::Session session;
    // The same file as the escaped form "Alpha%20-%20Song.lrc", so a match shows that the blanks
    // were encoded.
    auto file = session.OpenUrl(sim->Url("/lrc/Alpha - Song.lrc"));
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(*file), kLyric);

    // A line break inside a URL handed back by a page must not become a header.
    file = session.OpenUrl(sim->Url("/echo?x=1\r\nX-Injected: yes"));
    ASSERT_TRUE(file);
    const std::string request = ReadAll(*file);
    // Both bytes of the line break arrive as %0D%0A inside the request line, and the would-be
    // header stays part of the query.
    EXPECT_NE(request.find("GET /echo?x=1%0D%0AX-Injected:%20yes HTTP/1.1\r\n"), std::string::npos);
    EXPECT_EQ(request.find("\nX-Injected"), std::string::npos);
}

TEST_F(HttpTest, PostOnAConnectionSendsTheBodyAlone) {
    auto sim = Start();
    http::Session session;
    auto connection = session.GetHttpConnection("127.0.0.1", sim->port());
    ASSERT_TRUE(connection);
    auto request = connection->OpenRequest("POST", "/echo");
    ASSERT_TRUE(request);
    const std::string body = "<?xml version='1.0' encoding='gb2312'?><search title='x' />";
    ASSERT_TRUE(request->SendRequest(body));
    EXPECT_FALSE(request->SendRequest(body)) << "a request is sent once";
    EXPECT_EQ(request->QueryInfoStatusCode(), 200);
    const std::string echoed = ReadAll(*request);
    // rfind from position 0 can match only at the start, so this checks that the echo begins with
    // the request line.
    EXPECT_EQ(echoed.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echoed;
    EXPECT_NE(echoed.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos);
    // The blank line ends the headers, so the body must follow it directly.
    EXPECT_NE(echoed.find("\r\n\r\n" + body), std::string::npos);
    // Nothing the caller did not ask for: no form type, no 100-continue, no agent.
    EXPECT_EQ(echoed.find("Content-Type"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.find("Expect"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.find("User-Agent"), std::string::npos) << echoed;

    // A Connection keeps only the origin and options, so it can open further requests; each is a
    // transfer of its own.
    auto get = connection->OpenRequest("GET", "/lrc/Alpha%20-%20Song.lrc");
    ASSERT_TRUE(get && get->SendRequest());
    EXPECT_EQ(ReadAll(*get), kLyric);
}

TEST_F(HttpTest, MalformedRequestsAndHostsAreRefused) {
    auto sim = Start();
    http::Session session;
    auto connection = session.GetHttpConnection("127.0.0.1", sim->port());
    ASSERT_TRUE(connection);
    // A blank is no token character, and an object without a leading "/" is no path; each case
    // gives nullptr with nothing sent.
    EXPECT_FALSE(connection->OpenRequest("GE T", "/echo"));
    EXPECT_FALSE(connection->OpenRequest("", "/echo"));
    EXPECT_FALSE(connection->OpenRequest("GET", "echo"));
    EXPECT_FALSE(connection->OpenRequest("GET", ""));
    // The last two would change the URL's structure if pasted in as text, by adding a path or a
    // user name. Setting the host as a separate part makes libcurl refuse them.
    for (const char* host : {"", "evil.example/path?", "user@127.0.0.1"}) {
        EXPECT_EQ(FailureOf([&] { session.GetHttpConnection(host, sim->port()); }), Kind::kRefused)
            << host;
    }
    // Port 0 is stopped by the range check, before any connection is tried.
    EXPECT_EQ(FailureOf([&] { session.GetHttpConnection("127.0.0.1", 0); }), Kind::kRefused);
}

TEST_F(HttpTest, ErrorStatusesAreAnswersNotFailures) {
    // The forced status applies to /echo alone, so the 404 below is the simulator's ordinary
    // answer for a missing file.
    auto sim = Start({"--status", "500", "--fault-path", "/echo"});
    http::Session session;
    auto missing = session.OpenUrl(sim->Url("/lrc/Nobody%20-%20Nothing.lrc"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->QueryInfoStatusCode(), 404);

    auto failing = session.OpenUrl(sim->Url("/echo"));
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->QueryInfoStatusCode(), 500);
    EXPECT_NE(ReadAll(*failing).find("GET /echo"), std::string::npos) << "the body stays readable";
}

TEST_F(HttpTest, AnAnswerWithoutContentLengthHasNoneButKeepsItsBody) {
    auto sim = Start({"--no-content-length"});
    http::Session session;
    auto file = session.OpenUrl(sim->Url("/lrc/Alpha%20-%20Song.lrc"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->QueryInfoStatusCode(), 200);
    // The length is absent, not 0, which is how a caller tells an unknown length from an empty
    // body.
    EXPECT_EQ(file->QueryContentLength(), std::nullopt);
    EXPECT_EQ(ReadAll(*file), kLyric);
}

TEST_F(HttpTest, BodiesOfWholeBlocksEndWithOneEmptyRead) {
    // Sizes 0, 4096 and 12288, each a multiple of the block ReadAll uses.
    for (size_t k : {0, 1, 3})
        dir.Write("Blocks - " + std::to_string(k) + ".lrc", std::string(4096 * k, 'b'));
    auto sim = Start();
    http::Session session;
    for (size_t k : {0, 1, 3}) {
        auto file = session.OpenUrl(sim->Url("/lrc/Blocks%20-%20" + std::to_string(k) + ".lrc"));
        ASSERT_TRUE(file);
        int reads = 0;
        EXPECT_EQ(ReadAll(*file, &reads).size(), 4096 * k);
        // Each full block costs one read and the end one more: 1, 2 and 4 reads for k of 0, 1 and
        // 3.
        EXPECT_EQ(reads, static_cast<int>(k) + 1) << k;
    }
}

TEST_F(HttpTest, ASlowServerRunsIntoTheTimeOut) {
    auto sim = Start({"--delay", "5000"});
    http::SessionOptions options;
    // Set directly rather than through DefaultOptions, so the connect time-out stays at 5000 ms
    // and only the whole exchange is cut short.
    options.totalTimeout = std::chrono::milliseconds(300);
    http::Session session(options);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf([&] { session.OpenUrl(sim->Url("/echo")); }), Kind::kTimedOut);
    // Connecting still succeeds, since the delay holds back answers and not connections; the
    // time-out comes from SendRequest.
    auto connection = session.GetHttpConnection("127.0.0.1", sim->port());
    auto request = connection->OpenRequest("POST", "/searchlyrics.htm");
    EXPECT_EQ(FailureOf([&] { request->SendRequest("<search title='x'/>"); }), Kind::kTimedOut);
    // Both gave up long before the server would have answered.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

TEST_F(HttpTest, AnAnswerLongerThanTheCapFailsWithoutBeingKept) {
    // Rows with contentLength true are refused on the announced length, the others while the body
    // arrives, and both ways must give kTooLarge. A body of 65536 bytes under a cap of 65536
    // passes, so the cap itself is allowed. The last row announces 200 MiB against the default cap
    // of 8 MiB.
    struct Case {
        unsigned long long bytes;
        bool contentLength;
        size_t cap;
        bool ok;
    } cases[] = {
        {1 << 20, true, 64 << 10, false},           {1 << 20, false, 64 << 10, false},
        {64 << 10, false, 64 << 10, true},          {64 << 10, true, 64 << 10, true},
        {9ull << 20, false, http::kMaxBody, false}, {200ull << 20, true, http::kMaxBody, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options{"--huge", std::to_string(c.bytes)};
        if (!c.contentLength) options.push_back("--no-content-length");
        auto sim = Start(options);
        http::SessionOptions sessionOptions;
        sessionOptions.maxBody = c.cap;
        http::Session session(sessionOptions);
        std::unique_ptr<http::HttpFile> file;
        // file is assigned inside the call, so it stays null when OpenUrl throws and is read only
        // in the rows that succeed.
        auto failure = FailureOf([&] { file = session.OpenUrl(sim->Url("/echo")); });
        if (c.ok) {
            ASSERT_EQ(failure, std::nullopt) << c.bytes;
            EXPECT_EQ(ReadAll(*file).size(), c.bytes);
        } else {
            EXPECT_EQ(failure, Kind::kTooLarge) << c.bytes << " " << c.contentLength;
        }
    }
}

TEST_F(HttpTest, OnlyHttpAndHttpsUrlsAreFetched) {
    auto sim = Start();
    http::Session session;
    // These give nullptr rather than an exception, because the scheme check ends OpenUrl before a
    // transfer begins. The upper-case FILE shows that case does not get round it, and the last two
    // have no scheme at all.
    for (const char* url : {"file:///etc/passwd", "FILE:///etc/passwd", "ftp://127.0.0.1/x",
                            "dict://127.0.0.1:1/x", "gopher://127.0.0.1/x", "/etc/passwd", ""}) {
        EXPECT_FALSE(session.OpenUrl(url)) << url;
    }
    // A redirect may go to another http URL, never to a file.
    auto moved = session.OpenUrl(sim->Url("/redirect?to=%2Flrc%2FAlpha%2520-%2520Song.lrc"));
    // The target in that URL is encoded twice: "%2520" is decoded once to "%20" for the redirect,
    // which is then the valid form of a blank.
    ASSERT_TRUE(moved);
    EXPECT_EQ(ReadAll(*moved), kLyric);
    for (const char* to : {"file%3A%2F%2F%2Fetc%2Fpasswd", "ftp%3A%2F%2F127.0.0.1%3A1%2Fx"}) {
        // The first URL is plain http and passes the check, so the refusal comes from libcurl
        // during the transfer and is raised instead of returning nullptr.
        EXPECT_EQ(FailureOf([&] { session.OpenUrl(sim->Url(std::string("/redirect?to=") + to)); }),
                  Kind::kRefused)
            << to;
    }
    auto connection = session.GetHttpConnection("127.0.0.1", sim->port());
    auto request = connection->OpenRequest("GET", "/redirect?to=file%3A%2F%2F%2Fetc%2Fpasswd");
    // A request on a connection follows redirects under the same limits as OpenUrl.
    EXPECT_EQ(FailureOf([&] { request->SendRequest(); }), Kind::kRefused);
}

TEST_F(HttpTest, ADeadPortFailsToConnect) {
    const int port = velotest::DeadPort();
    http::Session session;
    // The probe in GetHttpConnection fails by itself, with no request opened.
    EXPECT_EQ(FailureOf([&] { session.GetHttpConnection("127.0.0.1", port); }),
              Kind::kCannotConnect);
    EXPECT_EQ(
        FailureOf([&] { session.OpenUrl("http://127.0.0.1:" + std::to_string(port) + "/x"); }),
        Kind::kCannotConnect);
}

TEST_F(HttpTest, AConnectionClosedMidBodyIsAFailure) {
    auto sim = Start({"--cut"});
    http::Session session;
    // The part of the body that did arrive is dropped with the failure; a cut answer is never
    // handed over as a short one.
    EXPECT_EQ(FailureOf([&] { session.OpenUrl(sim->Url("/lrc/Alpha%20-%20Song.lrc")); }),
              Kind::kTransfer);
}

TEST_F(HttpTest, RequestsGoThroughTheProxyOfTheEnvironment) {
    // A directory of its own keeps the log out of the one being served.
    TempDir logDir;
    const std::string log = logDir.File("requests.log");
    auto proxy = Start({"--log", log});
    setenv("http_proxy", proxy->Url("").c_str(), 1);
    http::Session session;
    // Names under .invalid never resolve, so an answer can only have come through the proxy.
    auto file = session.OpenUrl("http://lyrics.invalid/lrc/Alpha%20-%20Song.lrc");
    // Cleared before the assertions, since a failing ASSERT would leave the test with the variable
    // still set.
    unsetenv("http_proxy");
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(*file), kLyric);
    // A proxy is sent the absolute URL in the request line, where a server gets only the path.
    EXPECT_NE(velotest::ReadFile(log).find("GET http://lyrics.invalid/lrc/"), std::string::npos);
}

TEST_F(HttpTest, TheEnvironmentCanShortenTheTimeOut) {
    struct Case {
        const char* value;
        long long total, connect;
    } cases[] = {
        {"250", 250, 250},   {"60000", 60000, 5000}, {"0", 15000, 5000},
        {"-5", 15000, 5000}, {"12x", 15000, 5000},   {"", 15000, 5000},
    };
    // 250 lowers both time-outs, 60000 raises only the total, and the four values that are not
    // positive whole numbers leave 15000 and 5000.
    for (const Case& c : cases) {
        setenv("VELO_HTTP_TIMEOUT_MS", c.value, 1);
        const http::SessionOptions options = http::DefaultOptions();
        EXPECT_EQ(options.totalTimeout.count(), c.total) << c.value;
        EXPECT_EQ(options.connectTimeout.count(), c.connect) << c.value;
    }
    unsetenv("VELO_HTTP_TIMEOUT_MS");
}

}  // namespace
