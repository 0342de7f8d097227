#include "engine/online/online_search.h"

#include <utility>

#include "engine/base/byte_buffer.h"
#include "engine/online/lrclib_source.h"
#include "engine/online/online_script.h"
#include "engine/online/query_service.h"
#include "engine/online/xml_service.h"
#include "engine/settings/settings_state.h"
#include "velo/script_engine.h"

namespace {

// Touched only by the dialog's thread.
std::vector<std::string> gResults;

std::string Call(IScriptEngine* script, const char* procName, const OnlineSong& song,
                 const std::string& argument) {
    return script
               ? CallOnlineProc(script, procName, song.artist.c_str(), song.title.c_str(), argument)
               : "";
}

// The two services as the script selects them; 0 when they found nothing.
int SearchServices(const OnlineSong& song) {
    IScriptEngine* script = OnlineScript();
    // Only the first two characters count: the query service, then the XML service.
    const std::string mode = Call(script, "select_online", song, "") + "010";
    const char* path = song.path.c_str();
    const char* artist = song.artist.c_str();
    const char* title = song.title.c_str();
    ByteBuffer response;
    if (mode[1] == '1' && SearchXmlService(path, artist, title, response) < 2) return 0;
    gResults.clear();
    if (response.Size() > 0) {
        SplitLinesToList(gResults, Call(script, "my_processxml_to_array", song, response.Data()));
        if (gResults.size() >= 2 || mode[0] == '0') return static_cast<int>(gResults.size());
    }
    response.Free();
    gResults.clear();
    if (mode[0] == '1') SearchQueryService(path, artist, title, response);
    if (response.Size() == 0) return 0;
    // The page names paths; the script makes them addresses below the service's folder.
    const SettingsState& s = settings::State();
    if (script)
        script->lpVtbl->SetVar(script, "g_51lrcbase",
                               QueryDownloadBase(s.queryHost, s.queryPort).c_str());
    SplitLinesToList(gResults, Call(script, "my_processxml51lrc_to_array", song, response.Data()));
    return static_cast<int>(gResults.size());
}

}  // namespace

int SplitLinesToList(std::vector<std::string>& list, std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        list.emplace_back(piece);
    }
    return static_cast<int>(list.size());
}

int RunOnlineSearch(const OnlineSong* song) {
    if (!song) return 0;
    const int found = SearchServices(*song);
    std::vector<LrclibRecord> lrclib;
    if (SearchLrclib(song->artist.c_str(), song->title.c_str(), lrclib) <= 0) return found;
    // The services' stale or missing entries make way; an odd line keeps pairs aligned.
    if (found == 0) gResults.clear();
    if (gResults.size() % 2 != 0) gResults.emplace_back();
    for (LrclibRecord& record : lrclib) {
        gResults.push_back(std::move(record.display));
        gResults.push_back(std::move(record.url));
    }
    return static_cast<int>(gResults.size());
}

namespace online {

const std::vector<std::string>& Results() {
    return gResults;
}

void ClearResults() {
    gResults.clear();
}

}  // namespace online
