#include "engine/finder/auto_online.h"

#include "engine/base/byte_buffer.h"
#include "engine/finder/finder_state_internal.h"
#include "engine/finder/script_hooks.h"
#include "engine/lyric/lyric_files.h"
#include "engine/lyric/lyric_state.h"
#include "engine/online/auto_fetch.h"
#include "engine/settings/settings_state.h"

namespace {

using AutoFetch = int (*)(char* sourceName, size_t sourceSize, const char* artist,
                          const char* title, ByteBuffer& lyric);

// One source's attempt: a lyric that arrives is read into the document and stored,
// whether or not it holds a timed line. Returns the source's address when it loaded.
std::string TrySource(AutoFetch fetch) {
    const FinderState& s = finder::State();
    char source[256] = {};
    ByteBuffer lyric;
    if (fetch(source, sizeof source, s.artist, s.title, lyric) <= 0) return {};
    lyric::ParseIntoCurrent(lyric.Data(), lyric.Size());
    StoreDownloadedLyric(lyric, settings::State().downloadDir, source, s.artist, s.title);
    return lyric::State().doc.loaded ? std::string(source) : std::string();
}

}  // namespace

std::string AutoOnlineSearch() {
    FinderState& s = finder::Writable();
    lyric::MarkSearchingOnline();
    s.statusText = "开始在线查找歌词>>>";
    // The appended "100" makes a short or empty answer switch on the query service only.
    const std::string services = SelectOnline() + "100";
    std::string source;
    if (services[1] == '1') source = TrySource(AutoFetchXmlService);
    if (!lyric::State().doc.loaded && services[0] == '1') source = TrySource(AutoFetchQueryService);
    if (!lyric::State().doc.loaded) source = TrySource(AutoFetchLrclib);
    if (!lyric::State().doc.loaded) {
        lyric::MarkNotFound();
        s.statusText = "在线查找歌词失败!";
    }
    return source;
}
