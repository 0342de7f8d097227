// The online sources' HTTP operations against the lyric-service simulator on loopback.
#include "engine/online/service_connection.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/online/tests/online_fixture.h"
#include "testing/time_limit.h"

namespace {

using velotest::LyricOfSize;

class ServiceConnection : public velotest::OnlineTest {
  protected:
    std::string Url(const std::string& path) const { return sim->Url(path); }

    // Sends one request on a fresh connection and hands back the answered request.
    std::unique_ptr<http::HttpFile> Answered(const std::string& object) {
        // Session and connection end with this function, so the caller works with a request that
        // has outlived both.
        http::Session session;
        auto connection = session.GetHttpConnection("127.0.0.1", sim->port());
        auto request = connection->OpenRequest("GET", object);
        request->SendRequest();
        return request;
    }
};

// Takes the length from the buffer's size, so zero bytes in a body do not cut the comparison
// short.
std::string Text(ByteBuffer& b) {
    return std::string(b.Data(), static_cast<size_t>(b.Size()));
}

// The result counts the whole buffer: 4 bytes of "old:" plus the body.
TEST_F(ServiceConnection, FetchUrlAppendsASuccessfulBodyBehindWhatTheBufferHeld) {
    Start();
    ByteBuffer out;
    out.AssignText("old:");
    EXPECT_EQ(FetchUrl(out, Url("/lrc/Alpha%20-%20Song.lrc").c_str(), nullptr),
              static_cast<int>(4 + kLyric.size()));
    EXPECT_EQ(Text(out), "old:" + kLyric);
}

// An error status is not reported as -1: the result is the old size, 4, so a caller has to compare
// sizes to notice that nothing came. The empty header string is accepted just like a null one.
TEST_F(ServiceConnection, FetchUrlReadsNothingOnAnErrorStatusAndReturnsTheUntouchedSize) {
    Start();
    ByteBuffer out;
    out.AssignText("kept");
    EXPECT_EQ(FetchUrl(out, Url("/lrc/missing.lrc").c_str(), ""), 4);
    EXPECT_EQ(Text(out), "kept");
}

// The sizes lie on and next to multiples of 4096. 8192 ends exactly with the second block, while
// 8193 leaves a single byte for a third read, so a loop that stops one read early or late is
// noticed.
TEST_F(ServiceConnection, FetchUrlReadsBodiesOfWholeBlocksToTheEnd) {
    for (size_t size : {size_t{0}, size_t{4095}, size_t{4096}, size_t{8192}, size_t{8193}})
        lyrics.Write("Block - " + std::to_string(size) + ".lrc", LyricOfSize(size));
    Start();
    for (size_t size : {size_t{0}, size_t{4095}, size_t{4096}, size_t{8192}, size_t{8193}}) {
        // FetchUrl appends, so every size needs a buffer of its own.
        ByteBuffer out;
        const std::string url = Url("/lrc/Block%20-%20" + std::to_string(size) + ".lrc");
        EXPECT_EQ(FetchUrl(out, url.c_str(), nullptr), static_cast<int>(size)) << size;
        EXPECT_EQ(Text(out), LyricOfSize(size)) << size;
    }
}

// The echo path answers with the request it received. The header is handed over with a bare line
// feed and arrives with a carriage return and line feed.
TEST_F(ServiceConnection, FetchUrlSendsTheExtraHeaderOnlyWhenGiven) {
    Start();
    ByteBuffer plain, withHeader;
    FetchUrl(plain, Url("/echo").c_str(), nullptr);
    FetchUrl(withHeader, Url("/echo").c_str(), "X-Lyric: yes\n");
    EXPECT_EQ(Text(plain).find("X-Lyric"), std::string::npos);
    EXPECT_NE(Text(withHeader).find("X-Lyric: yes\r\n"), std::string::npos) << Text(withHeader);
}

// The local file really exists, so an empty buffer shows that the scheme was refused and not that
// the file was missing. A refusal gives the buffer's size, here 0, and not the -1 of a failed
// download.
TEST_F(ServiceConnection, FetchUrlRefusesWhatIsNotHttp) {
    lyrics.Write("secret.txt", "not for the web\n");
    const std::string local = "file://" + lyrics.File("secret.txt");
    for (const std::string& url : {local, std::string("ftp://127.0.0.1/x.lrc"), std::string("")}) {
        ByteBuffer out;
        EXPECT_EQ(FetchUrl(out, url.c_str(), nullptr), 0) << url;
        EXPECT_EQ(out.Size(), 0) << url;
    }
}

// The huge body is 8 MiB plus one byte, 8388609 in all. In the cut case part of the body may
// already have arrived, yet none of it may reach the caller's buffer.
TEST_F(ServiceConnection, FetchUrlFailuresGiveMinusOneAndLeaveTheBuffer) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"huge body", {"--huge", std::to_string((size_t{8} << 20) + 1)}},
        {"connection cut mid-body", {"--cut"}},
    };
    for (const Case& c : cases) {
        Start(c.options);
        ByteBuffer out;
        out.AssignText("kept");
        EXPECT_EQ(FetchUrl(out, Url("/lrc/Alpha%20-%20Song.lrc").c_str(), nullptr), -1) << c.name;
        EXPECT_EQ(Text(out), "kept") << c.name;
    }
    ByteBuffer out;
    const std::string dead = "http://127.0.0.1:" + std::to_string(velotest::DeadPort()) + "/x";
    EXPECT_EQ(FetchUrl(out, dead.c_str(), nullptr), -1);
    EXPECT_TRUE(boxes.empty()) << "downloads fail silently";
}

// The time-out of 300 ms is far below the server's delay of 5000 ms, so only a fetch that honours
// it comes back in time. The variable is set before the fetch that has to obey it.
TEST_F(ServiceConnection, ASlowServerEndsInTheTimeOutInsteadOfHanging) {
    Start({"--delay", "5000"});
    setenv("VELO_HTTP_TIMEOUT_MS", "300", 1);
    const std::string url = Url("/lrc/Alpha%20-%20Song.lrc");
    const int result = velotest::RunWithin(4, [&] {
        ByteBuffer out;
        // 1 stands for the expected failure and 2 for any other result, so a fetch that wrongly
        // succeeds is told apart.
        return FetchUrl(out, url.c_str(), nullptr) == -1 ? 1 : 2;
    });
    EXPECT_EQ(result, 1);
}

// Unlike FetchUrl, this returns only the bytes it added, without the 4 of "old:". The status
// matters only when checkStatus is set, but a missing Content-Length means an empty body either
// way.
TEST_F(ServiceConnection, ReadBodyByContentLengthFollowsTheStatusAndLengthRules) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool checkStatus;
        std::string expect;
    } cases[] = {
        {"plain answer", {}, true, kLyric},
        {"error status, checked", {"--status", "404"}, true, ""},
        {"error status, unchecked", {"--status", "500"}, false, kLyric},
        {"no Content-Length", {"--no-content-length"}, false, ""},
    };
    for (const Case& c : cases) {
        Start(c.options);
        auto request = Answered("/lrc/Alpha%20-%20Song.lrc");
        ByteBuffer out;
        out.AssignText("old:");
        EXPECT_EQ(ReadBodyByContentLength(*request, out, c.checkStatus),
                  static_cast<int>(c.expect.size()))
            << c.name;
        EXPECT_EQ(Text(out), "old:" + c.expect) << c.name;
        char byte;
        // Reading one more byte must give nothing, even in the cases where the body was left
        // unread.
        EXPECT_EQ(request->Read(&byte, 1), 0u) << c.name << ": the request is closed";
    }
}

// The failure comes back as a null connection, and the user sees exactly one message box with some
// text in it.
TEST_F(ServiceConnection, ADeadPortShowsTheFailureAndGivesNoConnection) {
    http::Session session;
    EXPECT_EQ(OpenServiceConnection(session, "127.0.0.1", velotest::DeadPort()), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0], "");
}

// Kept at file scope because CountingSearch is a plain function with no object to count in; a test
// resets it before use.
int searches = 0;

// A search that sends nothing and answers "found".
int CountingSearch(http::Connection&, ByteBuffer& out, const char*, const char*) {
    ++searches;
    out.AppendText("found");
    return out.Size();
}

// The codes are -1 for an empty or null title and -2 for a missing host or connection. In each of
// these cases the search function must not run at all, which the counter proves before the first
// successful call.
TEST_F(ServiceConnection, AServiceIsAskedOnlyWithATitleAHostAndAConnection) {
    Start();
    const int port = sim->port();
    searches = 0;
    ByteBuffer answer;
    EXPECT_EQ(AskService("127.0.0.1", port, CountingSearch, "A", "", answer), -1);
    EXPECT_EQ(AskService("127.0.0.1", port, CountingSearch, "A", nullptr, answer), -1);
    EXPECT_EQ(AskService("", port, CountingSearch, "A", "Song", answer), -2);
    EXPECT_TRUE(boxes.empty()) << "a service without a host is simply not asked";
    EXPECT_EQ(AskService("127.0.0.1", velotest::DeadPort(), CountingSearch, "A", "Song", answer),
              -2);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(searches, 0);
    // Once connected, the search function's own result is passed on: "found" has 5 bytes.
    EXPECT_EQ(AskService("127.0.0.1", port, CountingSearch, "A", "Song", answer), 5);

    ByteBuffer response;
    response.AssignText("old:");
    // SearchService keeps what the response held, so the result is 4 + 5 = 9.
    EXPECT_EQ(SearchService("127.0.0.1", port, CountingSearch, "A", "Song", response), 9);
    EXPECT_EQ(Text(response), "old:found");
    EXPECT_EQ(SearchService("", port, CountingSearch, "A", "Song", response), -2);
    EXPECT_EQ(Requests(), "") << "a connection alone sends no request";
}

}  // namespace
