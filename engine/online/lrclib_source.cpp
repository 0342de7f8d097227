#include "engine/online/lrclib_source.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/base/product.h"
#include "engine/base/text_field.h"
#include "engine/online/auto_fetch.h"
#include "engine/online/lrclib_json.h"
#include "engine/online/query_service.h"
#include "engine/settings/settings_state.h"
#include "platform/http/http.h"
#include "platform/win/diagnostics.h"

namespace {

constexpr int kEmptyTitle = -1;
constexpr int kNoConnection = -2;

// The address in the settings without trailing slashes; empty when switched off.
std::string BaseUrl() {
    std::string base = settings::State().lrclibUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string RecordUrl(const std::string& base, int64_t id) {
    return base + "/api/get/" + std::to_string(id);
}

// "Velo v1.07a": LRCLIB asks its clients to name themselves and their version.
std::string UserAgent() {
    const std::string_view name = kProductName;
    return std::string(name.substr(0, name.find(' '))) + " " + kProductVersion;
}

// GETs url into body. 1 for a 2xx answer, 0 for any other answer or a failed exchange,
// kNoConnection when nothing answered in time.
int Get(const std::string& url, std::string& body) {
    try {
        http::SessionOptions options = http::DefaultOptions();
        options.agent = UserAgent();
        http::Session session(options);
        std::unique_ptr<http::HttpFile> file = session.OpenUrl(url);
        if (!file) {
            win::WriteDiagnosticLine("LRCLIB: not an http or https address: " + url);
            return 0;
        }
        const std::optional<int> status = file->QueryInfoStatusCode();
        if (!status || *status < 200 || *status > 299) {
            win::WriteDiagnosticLine("LRCLIB: status " + std::to_string(status.value_or(0)) +
                                     " for " + url);
            return 0;
        }
        char block[4096];
        while (size_t n = file->Read(block, sizeof block)) body.append(block, n);
        return 1;
    } catch (const http::InternetError& e) {
        win::WriteDiagnosticLine(std::string("LRCLIB: ") + e.what());
        using Kind = http::InternetError::Kind;
        return e.kind() == Kind::kCannotConnect || e.kind() == Kind::kTimedOut ? kNoConnection : 0;
    }
}

bool MatchesSong(const LrclibEntry& entry, const char* artist, const char* title) {
    return strcasecmp(entry.artist.c_str(), artist) == 0 &&
           strcasecmp(entry.title.c_str(), title) == 0;
}

// The records with a synced lyric that LRCLIB finds for the song, best first. Returns
// their number, or 0, kEmptyTitle, kNoConnection as SearchLrclib does.
int Search(const char* artist, const char* title, std::vector<LrclibEntry>& found) {
    if (!title || !*title) return kEmptyTitle;
    if (!artist) artist = "";
    const std::string base = BaseUrl();
    if (base.empty()) return 0;
    std::string url = base + "/api/search?track_name=" + PercentEncode(title);
    if (*artist) url += "&artist_name=" + PercentEncode(artist);
    std::string body;
    if (int got = Get(url, body); got <= 0) return got;
    found = ReadLrclibSearch(body);
    std::erase_if(found, [](const LrclibEntry& e) { return e.synced.empty() || e.id < 0; });
    std::stable_partition(found.begin(), found.end(),
                          [&](const LrclibEntry& e) { return MatchesSong(e, artist, title); });
    return static_cast<int>(found.size());
}

// Puts text in lyric; its size, or 0 when it is empty or does not fit.
int SetLyric(ByteBuffer& lyric, const std::string& text) {
    if (text.empty() || text.size() > INT32_MAX / 2) return 0;
    return lyric.Assign(text.data(), static_cast<int>(text.size())) < 0 ? 0 : lyric.Size();
}

}  // namespace

int SearchLrclib(const char* artist, const char* title, std::vector<LrclibRecord>& out) {
    try {
        std::vector<LrclibEntry> found;
        const int n = Search(artist, title, found);
        if (n <= 0) return n;
        const std::string base = BaseUrl();
        for (const LrclibEntry& entry : found)
            out.push_back({DescribeLrclibEntry(entry), RecordUrl(base, entry.id)});
        return n;
    } catch (...) {
        // Out of memory: nothing found rather than an exception in the caller's room.
        return 0;
    }
}

bool IsLrclibRecordUrl(std::string_view url) {
    const std::string base = BaseUrl();
    return !base.empty() && url.starts_with(base + "/api/get/");
}

int FetchLrclibLyric(const char* url, ByteBuffer& lyric) {
    lyric.Free();
    try {
        std::string body;
        if (int got = Get(url ? url : "", body); got <= 0) return got;
        const std::optional<LrclibEntry> record = ReadLrclibRecord(body);
        return record ? SetLyric(lyric, record->synced) : 0;
    } catch (...) {
        return 0;
    }
}

int AutoFetchLrclib(char* sourceName, size_t sourceSize, const char* artist, const char* title,
                    ByteBuffer& lyric) {
    lyric.Free();
    CopyField(sourceName, sourceSize, "");
    try {
        std::vector<LrclibEntry> found;
        const int n = Search(artist, title, found);
        if (n <= 0) return n;
        // The search's records carry their lyrics: no second request for the best one.
        const int size = SetLyric(lyric, found.front().synced);
        if (size > 0) CopyField(sourceName, sourceSize, RecordUrl(BaseUrl(), found.front().id));
        return size;
    } catch (...) {
        return 0;
    }
}
