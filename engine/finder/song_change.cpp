#include "engine/finder/song_change.h"

#include <strings.h>
#include <unistd.h>

#include "engine/base/byte_buffer.h"
#include "engine/base/text_field.h"
#include "engine/finder/finder_state_internal.h"
#include "engine/lyric/lyric_files.h"
#include "engine/lyric/lyric_state.h"
#include "platform/win/files.h"

namespace {

// Titles and artists are remembered as at most 200 bytes each. The path is kept
// whole: a cut one could name another song, or another song's lyric beside it.
constexpr size_t kReportLimit = 200;

bool SameNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

std::string Remembered(const char* text) {
    return std::string(CutText(text, kReportLimit));
}

// The song's path with its extension replaced; a dot in a folder name is no extension.
std::string WithExtension(const std::string& path, const char* extension) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + "." + extension;
    }
    return path.substr(0, dot + 1) + extension;
}

}  // namespace

int SameNameCandidates(const std::string& songPath, CandidateList& candidates) {
    int added = 0;
    for (const char* extension : {"LRC", "TXT"}) {
        std::string path = win::ResolveCaseInsensitive(WithExtension(songPath, extension));
        ByteBuffer file;
        // Only a file that exists is read, so a missing one leaves no diagnostic.
        if (access(path.c_str(), R_OK) != 0) continue;
        ReadLyricFile(path, file);
        if (lyric::ParseIntoCurrent(file.Data(), file.Size()) > 0) {
            candidates.push_back("000");
            candidates.push_back(path);
            ++added;
        }
    }
    return added;
}

int SongChangedFlow(const char* path, const char* title, const char* artist,
                    const SongChangeView& view) {
    FinderState& s = finder::Writable();
    path = path ? path : "";
    if (SameNoCase(s.songPath, path) && title && SameNoCase(s.songTitle, title) && artist &&
        SameNoCase(s.songArtist, artist)) {
        return 1;
    }
    if (title) s.songTitle = Remembered(title);
    if (artist) s.songArtist = Remembered(artist);
    if (SameNoCase(s.songPath, path) && lyric::State().doc.loaded) return 1;

    s.songPath = path;
    lyric::Forget();
    CopyField(s.title, sizeof s.title, title ? title : "");
    CopyField(s.artist, sizeof s.artist, artist ? artist : "");
    // The view would otherwise keep the last song's lines while this one has none.
    view.clearLyric();

    s.statusText = std::string("正在播放 : ") + s.artist + " - " + s.title;
    view.setCaption(s.statusText.c_str());

    CandidateList candidates;
    if (SameNameCandidates(s.songPath, candidates) > 0) {
        lyric::MarkLoading();
        int used = LoadCandidate(candidates, 0);
        if (lyric::State().doc.loaded) view.setCaption(candidates[2 * used + 1].c_str());
    }
    return 1;
}
