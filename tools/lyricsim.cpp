// velo-lyricsim: a lyric-service simulator on 127.0.0.1 for tests and trials. It serves
// a folder of "Artist - Title.lrc" files as the XML search service, the query-string
// service and LRCLIB, and can misbehave on request. Its first line of output is the
// port it listens on. A small server of its own, so that it can also answer without a
// Content-Length, stall, or drop a connection in the middle of a body.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "tools/lyricsim_services.h"

namespace {

// Checked before each read, so a head may run past this by up to one 8192-byte read before it is
// refused.
constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxRequestBody = size_t{1} << 20;
constexpr int kMaxClients = 64;
// Applies to each single recv, not to the request as a whole.
constexpr int kReceiveTimeoutSeconds = 10;

constexpr const char* kUsage =
    "usage: velo-lyricsim FOLDER [options]\n"
    "Serves the lyric files of FOLDER (named \"Artist - Title.lrc\") on 127.0.0.1:\n"
    "  POST /searchlyrics.htm                       the XML search service\n"
    "  GET  /player/111getlrc1122.asp?gs=A&gm=T     the query service; files in /51lrc/\n"
    "  GET  /api/search?track_name=T&artist_name=A  LRCLIB; records by /api/get/ID\n"
    "  GET  /lrc/NAME                               the files the XML answer links to\n"
    "  /echo answers the request itself; /redirect?to=URL redirects there.\n"
    "The first line written is the port.\n"
    "options:\n"
    "  --port N             listen on N (default: a free port)\n"
    "  --log FILE           append every request, head and body, to FILE\n"
    "  --legacy             XML answers and query pages in GBK\n"
    "faults, for every answer or only those whose path begins with --fault-path:\n"
    "  --fault-path PREFIX  limit the faults below to these paths\n"
    "  --status CODE        answer with this status (the body stays)\n"
    "  --no-content-length  no Content-Length: the body ends when the connection closes\n"
    "  --delay MS           wait MS milliseconds before answering\n"
    "  --huge BYTES         a body of BYTES filler bytes instead\n"
    "  --cut                close the connection after half of the body\n";

// Zero and false turn a fault off, so a default object leaves an answer as it is. An empty
// pathPrefix is a prefix of every path and so limits nothing.
struct Faults {
    std::string pathPrefix;
    int status = 0;
    bool noContentLength = false;
    int delayMs = 0;
    unsigned long long hugeBytes = 0;
    bool cut = false;
};

// Filled by ParseArgs and completed with the real port in main; after that it is only read, so the
// client threads share it without a lock.
struct Config {
    lyricsim::ServiceOptions services;
    Faults faults;
    std::string logPath;
};

// Keeps the log entries of concurrent client threads from mixing.
std::mutex logMutex;
// Raised by the accepting thread and lowered by each client thread when it is done.
std::atomic<int> clients{0};

// The --status option allows any code from 100 to 999; one without a case here gets a filler word,
// so the status line keeps its three parts.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// send may take only part of the bytes, so the rest is offered again until none is left.
// MSG_NOSIGNAL turns a closed peer into a false return instead of a signal.
bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads one request: the head up to its blank line, then Content-Length bytes of body.
// False when the client went away or sent something too large or malformed.
bool ReadRequest(int fd, lyricsim::Request& request) {
    std::string data;
    char buf[8192];
    size_t headEnd;
    // The blank line may arrive split over two reads, so data is searched from its start after
    // every read.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHead) return false;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        data.append(buf, static_cast<size_t>(n));
    }
    // The head keeps its closing blank line, so head followed by body gives the request back for
    // the log and for /echo.
    request.head = data.substr(0, headEnd + 4);
    size_t length = 0;
    // Starts at the CRLF that ends the request line, so the request line itself is not taken for a
    // header, and stops at headEnd, where the blank line begins.
    for (size_t at = request.head.find("\r\n"); at < headEnd;
         at = request.head.find("\r\n", at + 2)) {
        std::string line = request.head.substr(at + 2, request.head.find("\r\n", at + 2) - at - 2);
        // Header names ignore case. A value that is not a number counts as 0, and a repeated
        // header overrides the earlier one.
        if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
            length = strtoull(line.c_str() + 15, nullptr, 10);
    }
    if (length > kMaxRequestBody) return false;
    // The read that completed the head may have brought some or all of the body with it.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        request.body.append(buf, static_cast<size_t>(n));
    }
    // Drops bytes beyond the announced length; a connection serves a single request.
    request.body.resize(length);

    const std::string line = request.head.substr(0, request.head.find("\r\n"));
    // Without any space sp1 is npos and sp1 + 1 wraps to 0, so the second search is still valid
    // and the check below catches both cases.
    const size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
    request.method = line.substr(0, sp1);
    std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // A proxy is sent the whole URL; the path starts after its authority.
    if (target.rfind("http://", 0) == 0) {
        size_t slash = target.find('/', 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    const size_t q = target.find('?');
    request.path = target.substr(0, q);
    request.query = q == std::string::npos ? "" : target.substr(q + 1);
    return true;
}

// Called before the answer is sent, and the file is closed each time, so a client that has its
// answer can already find its request in the log. A log file that cannot be opened is passed over
// silently.
void Log(const Config& config, const lyricsim::Request& request) {
    if (config.logPath.empty()) return;
    std::lock_guard<std::mutex> lock(logMutex);
    if (FILE* f = fopen(config.logPath.c_str(), "ab")) {
        const std::string entry = request.head + request.body + "\n";
        fwrite(entry.data(), 1, entry.size(), f);
        fclose(f);
    }
}

void Answer(int fd, const Config& config, const lyricsim::Request& request) {
    lyricsim::Answer answer = lyricsim::Serve(request, config.services);
    const Faults& faults = config.faults;
    const bool faulty = request.path.rfind(faults.pathPrefix, 0) == 0;
    Faults none;
    const Faults& f = faulty ? faults : none;

    // The wait comes before the head, so the client sees nothing at all until it is over.
    if (f.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.delayMs));
    if (f.status > 0) answer.status = f.status;
    const unsigned long long length = f.hugeBytes > 0 ? f.hugeBytes : answer.body.size();

    std::string head =
        "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    if (!answer.location.empty()) head += "Location: " + answer.location + "\r\n";
    if (!f.noContentLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // A HEAD request gets the same head as a GET, length included, but no body.
    if (!SendAll(fd, head) || request.method == "HEAD") return;

    // The head has already announced the full length: a cut body of 101 bytes is announced as 101
    // and ends after 50.
    const unsigned long long toSend = f.cut ? length / 2 : length;
    if (f.hugeBytes == 0) {
        SendAll(fd, std::string_view(answer.body).substr(0, toSend));
        return;
    }
    // Sending one block again and again keeps memory use flat however large the body is: 150000
    // bytes go out as 65536, 65536 and 18928.
    const std::string filler(64 * 1024, 'x');
    for (unsigned long long sent = 0; sent < toSend;) {
        const size_t n =
            static_cast<size_t>(std::min<unsigned long long>(filler.size(), toSend - sent));
        if (!SendAll(fd, std::string_view(filler).substr(0, n))) return;
        sent += n;
    }
}

// Owns fd and closes it on every path. A request that cannot be read gets no answer, just the
// closed connection.
void Serve(int fd, const Config& config) {
    timeval timeout{kReceiveTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    lyricsim::Request request;
    if (ReadRequest(fd, request)) {
        Log(config, request);
        Answer(fd, config, request);
    }
    // For an answer without Content-Length, this end of the stream is what tells the client that
    // the body is complete.
    shutdown(fd, SHUT_WR);
    close(fd);
}

// The whole text has to be the number, so "" and "80x" fail. A leading minus is refused because
// strtoull would wrap it to a large value; a number too big for the type comes back as the largest
// one and fails any smaller max.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long& out) {
    char* end = nullptr;
    out = strtoull(text, &end, 10);
    return end != text && *end == '\0' && text[0] != '-' && out <= max;
}

// False, with a message, on a bad command line.
bool ParseArgs(int argc, char** argv, Config& config) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // An option whose value is missing or out of range fails its own condition and falls
        // through to the last branch, which reports it. The ++i in a branch steps over the value
        // it used.
        unsigned long long n = 0;
        if (arg == "--help" || arg == "-h") {
            fputs(kUsage, stdout);
            exit(0);
        } else if (arg == "--port" && hasValue && ParseNumber(argv[i + 1], 65535, n)) {
            config.services.port = static_cast<int>(n), ++i;
        } else if (arg == "--log" && hasValue) {
            config.logPath = argv[++i];
        } else if (arg == "--legacy") {
            config.services.legacy = true;
        } else if (arg == "--fault-path" && hasValue) {
            config.faults.pathPrefix = argv[++i];
        } else if (arg == "--status" && hasValue && ParseNumber(argv[i + 1], 999, n) && n >= 100) {
            config.faults.status = static_cast<int>(n), ++i;
        } else if (arg == "--no-content-length") {
            config.faults.noContentLength = true;
        } else if (arg == "--delay" && hasValue && ParseNumber(argv[i + 1], 3600000, n)) {
            config.faults.delayMs = static_cast<int>(n), ++i;
        } else if (arg == "--huge" && hasValue && ParseNumber(argv[i + 1], ~0ULL, n)) {
            config.faults.hugeBytes = n, ++i;
        } else if (arg == "--cut") {
            config.faults.cut = true;
        } else if (arg[0] != '-' && config.services.folder.empty()) {
            config.services.folder = arg;
        } else {
            fprintf(stderr, "velo-lyricsim: bad argument %s\n%s", arg.c_str(), kUsage);
            return false;
        }
    }
    if (config.services.folder.empty()) {
        fputs(kUsage, stderr);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Config config;
    if (!ParseArgs(argc, argv, config)) return 2;
    signal(SIGPIPE, SIG_IGN);

    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(config.services.port));
    socklen_t len = sizeof addr;
    // A failed socket call is noticed here too; the setsockopt before it merely fails on -1.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        perror("velo-lyricsim");
        return 1;
    }
    // With port 0 the system picks a free one. It has to be stored before the first client thread
    // starts, since the XML answer builds its links from it.
    config.services.port = ntohs(addr.sin_port);
    printf("%d\n", config.services.port);
    // Output to a pipe is buffered, so without the flush a parent process waiting for the port
    // would not get it.
    fflush(stdout);

    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // out of descriptors, say
            continue;
        }
        // Only this thread raises the count, so it cannot grow between this check and the
        // increment below.
        if (clients.load() >= kMaxClients) {
            SendAll(fd,
                    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: "
                    "close\r\n\r\n");
            close(fd);
            continue;
        }
        ++clients;
        // fd is copied because it changes with each round, while config may be a reference because
        // main does not leave this loop.
        std::thread([fd, &config] {
            Serve(fd, config);
            --clients;
        }).detach();
    }
}
