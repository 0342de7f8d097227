#include "engine/finder/song_change.h"

#include <strings.h>

#include "engine/base/text_field.h"
#include "engine/finder/auto_online.h"
#include "engine/finder/finder_state_internal.h"
#include "engine/finder/local_search.h"
#include "engine/finder/script_hooks.h"
#include "engine/finder/song_names.h"
#include "engine/lyric/lyric_files.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings_state.h"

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

// The chosen candidate, else the ones after it in turn (back to the first after the
// last), until one loads. Returns the one that loaded, or -1.
int LoadChosenOrNext(const CandidateList& candidates, int count, int choice) {
    for (int attempt = 0; attempt < count; ++attempt) {
        const int index = (choice + attempt) % count;
        LoadCandidate(candidates, index);
        if (lyric::State().doc.loaded) return index;
    }
    return -1;
}

}  // namespace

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
    // Only the tags changed: the loaded lyric stays.
    if (SameNoCase(s.songPath, path) && lyric::State().doc.loaded) return 1;

    s.songPath = path;
    lyric::Forget();
    // The view would otherwise keep the last song's lines while this one has none.
    view.clearLyric();

    SongNames names = TakeSongNames(s.songPath, title, artist);
    if (names.fromTag) s.taggedPath = s.songPath;
    CopyField(s.title, sizeof s.title, names.title);
    CopyField(s.artist, sizeof s.artist, names.artist);
    BeforeSearchHook(s.songPath.c_str(), s.artist, s.title);

    // The search sees title and artist as a tag holds them: 30 bytes each.
    TagRecord record = BlankTagRecord();
    SetTagFieldNulPadded(record, kTagTitle, s.title);
    SetTagFieldNulPadded(record, kTagArtist, s.artist);

    s.statusText = std::string("正在播放 : ") + s.artist + " - " + s.title;
    view.setCaption(s.statusText.c_str());

    s.candidates.clear();
    s.chosen = s.loadedCandidate = -1;
    s.onlineSource.clear();
    const int count = LocalSearch(s.songPath, record, s.candidates);
    if (count > 0) {
        s.chosen = MatchTest(s.songPath.c_str(), s.artist, s.title, s.candidates);
        if (s.chosen >= 0) {
            lyric::MarkLoading();
            s.loadedCandidate = LoadChosenOrNext(s.candidates, count, s.chosen);
            if (s.loadedCandidate >= 0) {
                view.setCaption(s.candidates[2 * s.loadedCandidate + 1].c_str());
            }
        }
    }
    if (!lyric::State().doc.loaded && settings::State().autoDownload) {
        s.onlineSource = AutoOnlineSearch();
    }
    if (view.refreshOnlineDialog) view.refreshOnlineDialog();
    return 1;
}
