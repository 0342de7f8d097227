/*
 * Wraps the HTTP classes for the lyric sources and turns internet failures into result values.
 * SearchService calls AskService with a buffer of its own; AskService opens the connection, runs
 * the service's search callback on it and logs what came back. A callback can read its answer
 * through ReadBodyByContentLength, as the query service's does. FetchUrl stands apart and
 * downloads a whole address in a session of its own.
 */
#include "engine/online/service_connection.h"

#include <cstring>
#include <exception>

#include "engine/base/product.h"
#include "platform/win/codepage.h"
#include "platform/win/diagnostics.h"
#include "platform/win/message_box.h"

namespace {

constexpr size_t kBlockSize = 4096;

bool IsSuccess(std::optional<int> status) {
    return status && *status >= 200 && *status <= 299;
}

}  // namespace

int FetchUrl(ByteBuffer& out, const char* url, const char* headers) {
    try {
        http::Session session;
        auto file = session.OpenUrl(url ? url : "", headers ? headers : "");
        if (!file) return 0;
        if (IsSuccess(file->QueryInfoStatusCode())) {
            char block[kBlockSize];
            size_t n;
            do {
                memset(block, 0, sizeof block);
                // A block that is not full is taken as the end of the body, so no further read
                // follows it.
                n = file->Read(block, sizeof block);
                if (n > 0 && out.Append(block, static_cast<int>(n)) < 0) break;
            } while (n == sizeof block);
        }
        file->Close();
        return out.Size();
    } catch (const http::InternetError&) {
        return -1;
    }
}

std::unique_ptr<http::Connection> OpenServiceConnection(http::Session& session,
                                                        const std::string& host, int port) {
    try {
        return session.GetHttpConnection(host, port);
    } catch (const http::InternetError& e) {
        win::MessageBox(nullptr, e.what(), kProductName, win::MB_OK);
    } catch (const std::exception& e) {
        win::MessageBox(nullptr, e.what(), kProductName, win::MB_OK);
        win::WriteDiagnosticLine("Error happend!");
    }
    return nullptr;
}

void CloseServiceConnection(std::unique_ptr<http::Connection>& connection) {
    connection.reset();
}

int ReadBodyByContentLength(http::HttpFile& request, ByteBuffer& out, bool checkStatus) {
    int appended = 0;
    const auto length = request.QueryContentLength();
    if ((!checkStatus || IsSuccess(request.QueryInfoStatusCode())) && length) {
        char block[kBlockSize];
        uint64_t left = *length;
        while (left > 0) {
            // Asking for no more than is left keeps the reading inside the announced length: a
            // body of 5000 bytes is read as 4096 and then at most 904.
            const size_t n =
                request.Read(block, static_cast<size_t>(std::min<uint64_t>(left, sizeof block)));
            // Zero bytes while some are still due means the body ended early; what arrived stays
            // in out and is counted.
            if (n == 0 || out.Append(block, static_cast<int>(n)) < 0) break;
            appended += static_cast<int>(n);
            left -= n;
        }
    }
    request.Close();
    return appended;
}

int AskService(const std::string& host, int port, ServiceSearch search, const char* artist,
               const char* title, ByteBuffer& answer) {
    // The title is tested first, so an empty title gives -1 even when the host is empty too.
    // Neither case opens a session.
    if (!title || !*title) return -1;
    if (host.empty()) return -2;
    http::Session session;
    auto connection = OpenServiceConnection(session, host, port);
    if (!connection) return -2;
    // The -1 of a failed search is not passed on: the caller gets answer's size, which is 0 if
    // answer came in empty and nothing was appended.
    if (search(*connection, answer, artist, title) > 0)
        win::WriteDiagnosticLine(std::string_view(answer.Data(), answer.Size()));
    CloseServiceConnection(connection);
    return answer.Size();
}

int SearchService(const std::string& host, int port, ServiceSearch search, const char* artist,
                  const char* title, ByteBuffer& response) {
    // A separate buffer keeps earlier text in response out of the log, and a failure leaves
    // response as it was.
    ByteBuffer answer;
    const int result = AskService(host, port, search, artist, title, answer);
    if (result < 0) return result;
    if (answer.Size() > 0) response.Append(answer.Data(), answer.Size());
    return response.Size();
}

std::string ToPeerText(const char* text) {
    std::string_view utf8 = text ? text : "";
    return win::Utf8ToLegacy(utf8).value_or(std::string(utf8));
}

std::string FromPeerText(ByteBuffer& answer) {
    return win::ToUtf8(std::string_view(answer.Data(), static_cast<size_t>(answer.Size())));
}
