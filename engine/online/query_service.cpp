/*
 * Builds the search request, reads the page it brings and, for the automatic search, tries the
 * lyric files that page names. SearchQueryService and AutoFetchQueryService both go through the
 * shared service helpers, which open the connection and call QueryLyricService back on it. The
 * page is decoded to UTF-8 before paths are cut from it. Only the automatic search does that
 * cutting here; the dialog's search hands the decoded page to its caller.
 */
#include "engine/online/query_service.h"

#include <cstring>

#include "engine/base/text_field.h"
#include "engine/online/auto_fetch.h"
#include "engine/online/service_connection.h"
#include "engine/settings/settings_state.h"

namespace {

constexpr const char* kSearchPath = "/player/111getlrc1122.asp";
constexpr std::string_view kPathStart = "song path=\"";
constexpr std::string_view kPathEnd = "\"";
constexpr size_t kMaxPathBytes = 255;
// The service's downloads send the header its own client sent.
constexpr const char* kDownloadHeader = "User-Agent: Mozilla/3.0 (compatible; Indy Library)\n";
// A URL this short names no lyric file; a download this short is an error page.
constexpr size_t kMinUrlLength = 20;
constexpr int kMinLyricBytes = 100;

int Ask(const char* artist, const char* title, ByteBuffer& answer) {
    const SettingsState& s = settings::State();
    return AskService(s.queryHost, s.queryPort, QueryLyricService, artist, title, answer);
}

}  // namespace

std::string PercentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        // strchr also matches the string's own terminator, so without the test for 0 a zero byte
        // would pass unescaped.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c != 0 && strchr("-._~", c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The byte 0xE5 becomes "%E5": its high half is 14, the digit E, and its low half is
            // 5. With a signed c, bytes from 0x80 up would give negative indexes.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string QuerySearchObject(const char* artist, const char* title) {
    // Conversion comes before escaping, so the escapes spell the legacy code page's bytes and not
    // the UTF-8 ones.
    return std::string(kSearchPath) + "?gs=" + PercentEncode(ToPeerText(artist)) +
           "&gm=" + PercentEncode(ToPeerText(title)) + "&flag=2";
}

std::string QueryDownloadBase(const std::string& host, int port) {
    return "http://" + host + (port == 80 ? "" : ":" + std::to_string(port)) + "/51lrc/";
}

int QueryLyricService(http::Connection& connection, ByteBuffer& out, const char* artist,
                      const char* title) {
    if (!title || !*title) return -1;
    try {
        auto request = connection.OpenRequest("GET", QuerySearchObject(artist, title));
        if (!request) return out.Size();
        // A buffer of its own limits the decoding to this answer; text already in out is not
        // decoded a second time.
        ByteBuffer raw;
        if (request->SendRequest()) ReadBodyByContentLength(*request, raw, true);
        request->Close();
        const std::string text = FromPeerText(raw);
        out.Append(text.data(), static_cast<int>(text.size()));
        return out.Size();
    } catch (const http::InternetError&) {
        return -1;
    }
}

int ExtractBetweenMarkers(std::string_view text, std::string_view start, std::string_view end,
                          std::vector<std::string>& list) {
    size_t at = 0;
    // Two empty markers would match without moving the position, and the loop would not end.
    while (!start.empty() && !end.empty()) {
        const size_t open = text.find(start, at);
        if (open == std::string_view::npos) break;
        const size_t from = open + start.size();
        const size_t close = text.find(end, from);
        if (close == std::string_view::npos) break;
        // A cut path would name another file, or none.
        if (close - from <= kMaxPathBytes) list.emplace_back(text.substr(from, close - from));
        // The search goes on behind the end marker, so a closing quote is not looked at again.
        at = close + end.size();
    }
    return static_cast<int>(list.size());
}

std::vector<std::string> LyricPaths(std::string_view page) {
    std::vector<std::string> paths;
    ExtractBetweenMarkers(page, kPathStart, kPathEnd, paths);
    for (std::string& path : paths) {
        const size_t first = path.find_first_not_of(" \"");
        // For " a.lrc " the first kept byte is 1 and the last is 5, so 5 - 1 + 1 = 5 bytes remain.
        // A path of blanks alone becomes empty but keeps its place in the list.
        path = first == std::string::npos
                   ? std::string()
                   : path.substr(first, path.find_last_not_of(" \"") - first + 1);
    }
    return paths;
}

int SearchQueryService(const char*, const char* artist, const char* title, ByteBuffer& response) {
    const SettingsState& s = settings::State();
    return SearchService(s.queryHost, s.queryPort, QueryLyricService, artist, title, response);
}

int AutoFetchQueryService(char* sourceName, size_t sourceSize, const char* artist,
                          const char* title, ByteBuffer& lyric) {
    ByteBuffer answer;
    const int result = Ask(artist, title, answer);
    // On -1 or -2 neither sourceName nor lyric has been touched.
    if (result < 0) return result;
    const std::vector<std::string> paths =
        LyricPaths(std::string_view(answer.Data(), static_cast<size_t>(answer.Size())));
    const SettingsState& s = settings::State();
    const std::string base = QueryDownloadBase(s.queryHost, s.queryPort);
    // The service's own client tried the last path first.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        const std::string url = base + *it;
        if (url.size() <= kMinUrlLength) continue;
        // Written before the download, so sourceName names the address of the latest attempt.
        if (sourceName && sourceSize > 0) CopyField(sourceName, sourceSize, url);
        // Each attempt starts from an empty buffer: a short error page of one download
        // must not stay in front of the next one's lyric.
        lyric.Free();
        FetchUrl(lyric, url.c_str(), kDownloadHeader);
        // Exactly 100 bytes still counts as too short, and the loop moves on to the preceding
        // path.
        if (lyric.Size() > kMinLyricBytes) break;
    }
    return lyric.Size();
}
