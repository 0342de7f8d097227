// The WinInet-shaped HTTP client the online code needs, over libcurl: a session, a
// whole-URL GET with extra headers, a connection to a host and port, requests on it
// with a verb, an object and a body, and the status, Content-Length and body of the
// answer.
//
// Each exchange is done in full when it is opened (OpenUrl) or sent (SendRequest): the
// answer's body is held in memory, never more than the session's cap, and Read hands
// it out from there. Requests run on the caller's thread (the player's), so they are
// bounded by short time-outs. Only http and https are spoken, redirects included: a URL
// handed back by a script or a page never reads a local file. Proxies come from the
// environment as libcurl reads it (http_proxy, https_proxy, all_proxy, no_proxy).
//
// Every failure of an exchange is raised as InternetError. The engine's online
// operations catch it where they make the request and turn it into their results; it
// never leaves the engine library, whose entries catch everything.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace http {

// Time-outs and the cap on an answer's body.
inline constexpr std::chrono::milliseconds kConnectTimeout{5000};
inline constexpr std::chrono::milliseconds kTotalTimeout{15000};
inline constexpr size_t kMaxBody = size_t{8} << 20;

struct SessionOptions {
    std::string
        agent;  // the User-Agent header (a request's own header overrides it); none when empty
    std::chrono::milliseconds connectTimeout = kConnectTimeout;
    std::chrono::milliseconds totalTimeout =
        kTotalTimeout;          // the whole exchange, redirects included
    size_t maxBody = kMaxBody;  // a longer answer is a failure, not a cut body
};

// The defaults above; VELO_HTTP_TIMEOUT_MS in the environment, when it holds a positive
// number, replaces the total time-out (and the connect time-out where that is longer),
// so tests of whole programs can meet a slow server quickly.
SessionOptions DefaultOptions();

class InternetError : public std::runtime_error {
  public:
    enum class Kind {
        kCannotConnect,  // the name did not resolve or nothing took the connection
        kTimedOut,
        kTooLarge,  // the answer's body is longer than the session's cap
        kRefused,   // a URL or redirect that is not http or https, or is malformed
        kTransfer,  // anything else: a connection closed mid-answer, a broken answer
    };
    InternetError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

class HttpFile;
class Connection;

class Session {
  public:
    explicit Session(SessionOptions options = DefaultOptions());

    // GETs url, sending the extra header lines in headers (each ended by "\r\n" or "\n",
    // the last one may lack it) after the session's own. nullptr, with nothing sent,
    // when url is not an http or https URL. Bytes a URL may not hold (blanks, controls,
    // bytes above 127) are percent-encoded first, as a browser does.
    std::unique_ptr<HttpFile> OpenUrl(std::string_view url, std::string_view headers = {});

    // A connection to host and port for OpenRequest. The host is asked for a connection
    // here, so a dead host or port raises InternetError (kCannotConnect, kTimedOut) now
    // rather than at the first request; a malformed host raises kRefused.
    std::unique_ptr<Connection> GetHttpConnection(std::string_view host, int port);

    const SessionOptions& options() const { return options_; }

  private:
    SessionOptions options_;
};

class Connection {
  public:
    Connection(SessionOptions options, std::string origin)
        : options_(std::move(options)), origin_(std::move(origin)) {}

    // A request with verb (GET, POST, ...) on object (a path beginning with "/", with
    // its query); nullptr when either is malformed. Nothing is sent before SendRequest.
    std::unique_ptr<HttpFile> OpenRequest(std::string_view verb, std::string_view object);

  private:
    SessionOptions options_;
    std::string origin_;  // "http://host:port"
};

class HttpFile {
  public:
    HttpFile(SessionOptions options, std::string verb, std::string url, std::string headers)
        : options_(std::move(options)),
          verb_(std::move(verb)),
          url_(std::move(url)),
          headers_(std::move(headers)) {}

    // Sends the request with body (none when empty) and receives the whole answer. True
    // when an answer arrived, whatever its status; false when this request was sent
    // before (OpenUrl's files come sent) or closed. Failures raise InternetError.
    bool SendRequest(std::string_view body = {});

    // The answer's numeric status; nullopt before an answer.
    std::optional<int> QueryInfoStatusCode() const;
    // The answer's Content-Length header; nullopt when it has none (a chunked answer, an
    // answer ended by closing the connection) or before an answer.
    std::optional<uint64_t> QueryContentLength() const;

    // Copies up to count bytes of the body that are not read yet; fewer only at its end.
    size_t Read(void* buffer, size_t count);

    // Lets go of the answer; reads give 0 afterwards.
    void Close();

  private:
    friend class Session;

    SessionOptions options_;
    std::string verb_;
    std::string url_;
    std::string headers_;
    bool sent_ = false;
    std::optional<int> status_;
    std::optional<uint64_t> contentLength_;
    std::string body_;
    size_t readPos_ = 0;
};

}  // namespace http
