/*
 * Copies what the finder recorded about the last search into a tool's report, without searching
 * again. Candidates go out through an optional callback, the rest into the report's fields.
 */
#include "engine/base/text_field.h"
#include "engine/core/tool_reports.h"
#include "engine/finder/finder_state.h"
#include "engine/lyric/lyric_state.h"
#include "velo/search_report.h"

int SearchReport(void* out) {
    auto* report = static_cast<VeloSearchReport*>(out);
    const FinderState& s = finder::State();
    const CandidateList& list = s.candidates;
    if (report->candidate) {
        // The list is flat, two strings to a candidate: entries 4 and 5 go out as number 2.
        for (size_t k = 0; k + 1 < list.size(); k += 2) {
            report->candidate(report->user, static_cast<int>(k / 2), list[k].c_str(),
                              list[k + 1].c_str());
        }
    }
    report->chosen = s.chosen;
    report->loaded = s.loadedCandidate;
    report->lyricLoaded = lyric::State().doc.loaded;
    CopyField(report->onlineSource, sizeof report->onlineSource, s.onlineSource);
    CopyField(report->title, sizeof report->title, s.title);
    CopyField(report->artist, sizeof report->artist, s.artist);
    return 1;
}
