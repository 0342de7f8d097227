/*
 * Runs each request as one blocking libcurl transfer on a handle of its own and keeps the whole
 * answer in memory. Session and Connection escape and check the URL and make an HttpFile; its
 * SendRequest sets up the handle, lets WriteBody gather the body through a Sink, then records
 * status and length, and Read only copies from that body. LoadCurl has to succeed before any
 * libcurl function is called. Both Session entries call it first, and Connection and HttpFile rely
 * on having been reached through them.
 */
#include "platform/http/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win/load_on_use.h"

namespace http {

namespace {

// Both lists name what libcurl may speak; a URL of any other scheme, or a redirect to
// one, fails before a byte is read.
constexpr const char* kProtocols = "http,https";
// One redirect more ends the transfer with an error that KindOf has no case for, so it is raised
// as kTransfer.
constexpr long kMaxRedirects = 10;

// libcurl is loaded by the first request (see LoadCurl), so its functions are called,
// never passed by address.
struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;
using Url = std::unique_ptr<CURLU, UrlCleanup>;

// Every way into libcurl starts here; a libcurl that can't be loaded fails the request
// as a connection that can't be made.
void LoadCurl() {
    if (!win::LoadOnUse(VELO_CURL_SONAME)) {
        throw InternetError(InternetError::Kind::kCannotConnect,
                            "the library " VELO_CURL_SONAME " could not be loaded");
    }
}

void InitOnce() {
    static std::once_flag once;
    // The global set-up belongs before the first easy handle and once per process; call_once also
    // makes threads that arrive together wait until it is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Holds the settings common to the connect probe and the real requests. Callers add the URL and
// may override a value afterwards, since the last curl_easy_setopt wins.
Easy NewEasy(const SessionOptions& options) {
    InitOnce();
    Easy easy(curl_easy_init());
    if (!easy) throw InternetError(InternetError::Kind::kTransfer, "out of memory");
    CURL* h = easy.get();
    // Without this libcurl may use signals to time out name lookups, which does not suit a process
    // with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
    // When the option is left unset libcurl sends no User-Agent at all.
    if (!options.agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.agent.c_str());
    return easy;
}

InternetError::Kind KindOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return InternetError::Kind::kCannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return InternetError::Kind::kTimedOut;
        case CURLE_FILESIZE_EXCEEDED:
            return InternetError::Kind::kTooLarge;
        // A redirect to a scheme outside kProtocols also ends here, so it is told apart from a
        // broken transfer.
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return InternetError::Kind::kRefused;
        default:
            return InternetError::Kind::kTransfer;
    }
}

[[noreturn]] void Raise(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    // The error buffer can still be empty after a failure; then the general text for the code
    // stands alone.
    if (detail && *detail) text += std::string(": ") + detail;
    throw InternetError(KindOf(code), text);
}

std::string TooLargeText(size_t cap) {
    return "the answer is longer than " + std::to_string(cap) + " bytes";
}

// Lets libcurl's own parser find the scheme, so this check and the later transfer read the URL
// alike. With flags 0 no scheme is guessed: "/etc/passwd" fails in curl_url_set.
bool IsHttpScheme(std::string_view url) {
    Url parsed(curl_url());
    if (!parsed) return false;
    const std::string text(url);
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
    const bool ok = strcmp(scheme, "http") == 0 || strcmp(scheme, "https") == 0;
    // The string was allocated by libcurl and must go back through curl_free; the early returns
    // above hold none.
    curl_free(scheme);
    return ok;
}

// Percent-encodes what may not stand in a URL (blanks, controls, non-ASCII bytes and
// the few unsafe printable characters); '%' and the reserved characters stay as given.
std::string EscapeUnsafe(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        // The unsigned type matters: byte 0xE4 compares as 228 and becomes "%E4", where a signed
        // char would be negative and spoil the table index. A line break becomes "%0D%0A". NUL is
        // caught by the first test, before strchr could match its terminator.
        if (c <= 0x20 || c >= 0x7F || strchr("\"<>\\^`{|}", c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Verbs are HTTP tokens; anything else could smuggle text into the request line.
bool IsToken(std::string_view verb) {
    return !verb.empty() && std::all_of(verb.begin(), verb.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7F && !strchr("\"(),/:;<=>?@[\\]{}", c);
    });
}

bool HasHeader(const HeaderList& list, std::string_view name) {
    for (const curl_slist* it = list.get(); it; it = it->next) {
        std::string_view line(it->data);
        // The length test keeps the index in range, and the colon must follow the name at once, so
        // "Expect" does not match "Expect-Other: 1".
        if (line.size() > name.size() && line[name.size()] == ':' &&
            std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return tolower(static_cast<unsigned char>(a)) ==
                       tolower(static_cast<unsigned char>(b));
            })) {
            return true;
        }
    }
    return false;
}

HeaderList Append(HeaderList list, const std::string& line) {
    // On failure libcurl returns null and leaves the old list alone, so list keeps ownership and
    // frees it when the throw unwinds. Only after success is it released, because grown then heads
    // the same nodes.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) throw InternetError(InternetError::Kind::kTransfer, "out of memory");
    list.release();
    return HeaderList(grown);
}

// The caller's header lines, then blanks for the headers libcurl would add on its own
// (a form Content-Type on a body, "Expect: 100-continue" on a large one) that the
// services never asked for.
HeaderList BuildHeaders(std::string_view text, bool hasBody) {
    HeaderList list;
    while (!text.empty()) {
        // The last line may lack its "\n": end is then npos, substr takes the rest and text
        // becomes empty, which ends the loop. Blank lines are dropped.
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) list = Append(std::move(list), std::string(line));
    }
    // A name with nothing after the colon tells libcurl to leave out its own header. The check
    // keeps a value the caller gave.
    if (!HasHeader(list, "Expect")) list = Append(std::move(list), "Expect:");
    if (hasBody && !HasHeader(list, "Content-Type"))
        list = Append(std::move(list), "Content-Type:");
    return list;
}

// Points into the HttpFile being filled. overflow records that WriteBody itself stopped the
// transfer, which the libcurl code alone does not tell.
struct Sink {
    std::string* body;
    size_t cap;
    bool overflow = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // The body never grows past cap, so the subtraction can't wrap, while adding n to the size
    // might. With cap 65536 and 65000 bytes held, a block of 536 still fits and one of 537 stops
    // the transfer.
    if (n > sink->cap - sink->body->size()) {
        sink->overflow = true;
        return 0;  // libcurl ends the transfer
    }
    sink->body->append(data, n);
    return n;
}

}  // namespace

SessionOptions DefaultOptions() {
    SessionOptions options;
    if (const char* text = getenv("VELO_HTTP_TIMEOUT_MS")) {
        char* end = nullptr;
        const long long ms = strtoll(text, &end, 10);
        // An empty value fails the first test, "12x" the second, "0" and "-5" the third; each
        // leaves the defaults.
        if (end != text && *end == '\0' && ms > 0) {
            options.totalTimeout = std::chrono::milliseconds(ms);
            // 250 pulls the connect time-out down from 5000 to 250, while 60000 leaves it at 5000.
            options.connectTimeout = std::min(options.connectTimeout, options.totalTimeout);
        }
    }
    return options;
}

Session::Session(SessionOptions options) : options_(std::move(options)) {}

std::unique_ptr<HttpFile> Session::OpenUrl(std::string_view url, std::string_view headers) {
    LoadCurl();
    std::string escaped = EscapeUnsafe(url);
    // Checked after escaping, so the text judged is exactly the text sent.
    if (!IsHttpScheme(escaped)) return nullptr;
    auto file =
        std::make_unique<HttpFile>(options_, "GET", std::move(escaped), std::string(headers));
    file->SendRequest();
    return file;
}

std::unique_ptr<Connection> Session::GetHttpConnection(std::string_view host, int port) {
    LoadCurl();
    Url url(curl_url());
    if (!url) throw InternetError(InternetError::Kind::kTransfer, "out of memory");
    const std::string hostText(host), portText = std::to_string(port);
    char* origin = nullptr;
    // The chain stops at the first failure and origin is filled only by the last step, so the
    // throwing branch has nothing to free.
    if (port < 1 || port > 65535 ||
        curl_url_set(url.get(), CURLUPART_SCHEME, "http", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, hostText.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, portText.c_str(), 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &origin, 0) != CURLUE_OK) {
        throw InternetError(InternetError::Kind::kRefused,
                            "not a host and port: " + hostText + ":" + portText);
    }
    std::string originText(origin);
    curl_free(origin);
    // OpenRequest appends an object that begins with "/", so a slash kept here would be doubled.
    if (!originText.empty() && originText.back() == '/') originText.pop_back();

    // Only connect: the requests make their own connections, but a dead host is the
    // connection's failure, as the services report it.
    Easy easy = NewEasy(options_);
    curl_easy_setopt(easy.get(), CURLOPT_URL, originText.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
    // Replaces the total time-out from NewEasy: a probe that only connects gets no longer than
    // connecting may take, 5000 ms instead of 15000 by default.
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS,
                     static_cast<long>(options_.connectTimeout.count()));
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, detail);
    if (CURLcode code = curl_easy_perform(easy.get()); code != CURLE_OK) Raise(code, detail);
    return std::make_unique<Connection>(options_, std::move(originText));
}

std::unique_ptr<HttpFile> Connection::OpenRequest(std::string_view verb, std::string_view object) {
    // The leading "/" also keeps the object from running into the port: "0/x" after ":80" would
    // address port 800.
    if (!IsToken(verb) || object.empty() || object.front() != '/') return nullptr;
    std::string url = origin_ + EscapeUnsafe(object);
    if (!IsHttpScheme(url)) return nullptr;
    return std::make_unique<HttpFile>(options_, std::string(verb), std::move(url), std::string());
}

bool HttpFile::SendRequest(std::string_view body) {
    if (sent_) return false;
    // Set before the transfer, so a request that fails is used up too and can't be sent again.
    sent_ = true;

    Easy easy = NewEasy(options_);
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Stops an answer whose announced length is over the cap before its body is read; WriteBody
    // catches those that announce none.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBody));
    // A POST without a body still goes out as a POST, with length 0.
    const bool hasBody = !body.empty() || verb_ == "POST";
    if (hasBody) {
        // The size must come first: COPYPOSTFIELDS copies that many bytes at once, and without it
        // would stop at the first NUL. The copying form is needed because the temporary string
        // dies with the statement.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, std::string(body).c_str());
    }
    if (verb_ == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (verb_ != (hasBody ? "POST" : "GET")) {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb_.c_str());
    }
    HeaderList headers = BuildHeaders(headers_, hasBody);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    Sink sink{&body_, options_.maxBody};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // Drops the part already received, so Read gives 0 after a failure rather than a cut body.
        body_.clear();
        body_.shrink_to_fit();
        // A stop by WriteBody comes back as a write error, which KindOf would call kTransfer, so
        // overflow is looked at first.
        if (sink.overflow || code == CURLE_FILESIZE_EXCEEDED) {
            throw InternetError(InternetError::Kind::kTooLarge, TooLargeText(options_.maxBody));
        }
        Raise(code, detail);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    status_ = static_cast<int>(status);
    curl_off_t length = -1;
    // libcurl gives -1 for an unknown length, which leaves contentLength_ empty; a true 0 is
    // stored.
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
        contentLength_ = static_cast<uint64_t>(length);
    }
    return true;
}

std::optional<int> HttpFile::QueryInfoStatusCode() const {
    return status_;
}

std::optional<uint64_t> HttpFile::QueryContentLength() const {
    return contentLength_;
}

size_t HttpFile::Read(void* buffer, size_t count) {
    // readPos_ never passes the body's size, so the difference can't wrap; at the end n is 0.
    const size_t n = std::min(count, body_.size() - readPos_);
    if (n > 0) memcpy(buffer, body_.data() + readPos_, n);
    readPos_ += n;
    return n;
}

void HttpFile::Close() {
    // Marks the request as used, so a later SendRequest returns false. The body and readPos_ must
    // be reset together, or Read's subtraction would wrap. Status and length stay readable.
    sent_ = true;
    body_.clear();
    body_.shrink_to_fit();
    readPos_ = 0;
}

}  // namespace http
