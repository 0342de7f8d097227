// Reading a service's answer by its Content-Length: the input's first byte chooses the
// request (bit 0: POST, bit 1: the status is checked), the rest is the whole answer,
// status line and headers included, that a server on a loopback socket of this
// process writes back before it closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "engine/base/byte_buffer.h"
#include "engine/online/service_connection.h"
#include "fuzz/service_fuzz_setup.h"
#include "platform/http/http.h"

namespace {

int gListener = -1;
int gPort = 0;

// Bounds a stalled exchange well below the fuzzer's time-out.
constexpr int kWaitMs = 2000;

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kWaitMs) > 0;
}

// Takes one connection, reads the request up to its blank line and answers with
// answer; then reads until the client closes, so that no reset cuts the answer short.
void ServeOnce(std::string_view answer) {
    if (!Readable(gListener)) return;
    const int fd = accept(gListener, nullptr, nullptr);
    if (fd < 0) return;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
           Readable(fd)) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
    // A POST's small body follows its headers in the same write or the next.
    for (size_t sent = 0; sent < answer.size();) {
        const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    while (Readable(fd) && recv(fd, buf, sizeof buf, 0) > 0) {
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsetup::QuietProcess();
    // Straight to the loopback server, never through a proxy of the environment.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        unsetenv(name);
    }
    gListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (gListener < 0 || bind(gListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(gListener, 4) != 0 ||
        getsockname(gListener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        abort();
    }
    gPort = ntohs(addr.sin_port);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool post = data[0] & 1;
    const bool checkStatus = data[0] & 2;
    const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);

    http::SessionOptions options = http::DefaultOptions();
    options.connectTimeout = std::chrono::milliseconds(kWaitMs);
    options.totalTimeout = std::chrono::milliseconds(kWaitMs);
    http::Connection connection(options, "http://127.0.0.1:" + std::to_string(gPort));
    auto request = connection.OpenRequest(post ? "POST" : "GET", "/searchlyrics.htm");
    if (!request) abort();

    std::thread server(ServeOnce, answer);
    ByteBuffer out;
    out.AssignText("old:");
    try {
        if (request->SendRequest(post ? "<search/>" : "")) {
            const auto length = request->QueryContentLength();
            const int appended = ReadBodyByContentLength(*request, out, checkStatus);
            // Never more than the answer announced and the session holds, appended whole.
            if (appended < 0 || out.Size() != 4 + appended ||
                static_cast<size_t>(appended) > options.maxBody ||
                (length && static_cast<uint64_t>(appended) > *length) ||
                (!length && appended != 0)) {
                abort();
            }
        }
    } catch (const http::InternetError&) {
    }
    server.join();
    return 0;
}
