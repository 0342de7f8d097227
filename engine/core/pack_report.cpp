/*
 * Serves a tool that inspects the lyric packs: it starts an index build over the caller's sources,
 * then either walks the whole index or, given a title, searches it for that title and artist. Both
 * ways hand their results to onPair and leave the total in count.
 */
#include <string>
#include <vector>

#include "engine/core/tool_reports.h"
#include "engine/packs/pack_index.h"
#include "tag/tag_record.h"
#include "velo/pack_report.h"

int PackReport(void* out) {
    auto* report = static_cast<VeloPackReport*>(out);
    if (!report->onPair || report->sourceCount < 0 || (report->sourceCount && !report->sources)) {
        return 0;
    }
    std::vector<std::string> sources;
    for (int i = 0; i < report->sourceCount; ++i) {
        if (report->sources[i]) sources.emplace_back(report->sources[i]);
    }
    StartPackIndexBuild(std::move(sources));
    if (!report->title) {
        report->count = VisitPackIndex([&](const std::string& source, std::string_view name) {
            // The callback takes C strings, and a string_view need not end in a null, hence the
            // copy.
            std::string n(name);
            report->onPair(report->context, source.c_str(), n.c_str());
        });
        return 1;
    }
    // The search reads title and artist as a song change hands them: a tag's 30 bytes.
    TagRecord record = BlankTagRecord();
    SetTagFieldNulPadded(record, kTagTitle, report->title);
    SetTagFieldNulPadded(record, kTagArtist, report->artist ? report->artist : "");
    CandidateList candidates;
    report->count = SearchPackIndex(record.data(), candidates);
    // Source and name alternate in the list. Testing i + 1 rather than size() - 1 keeps an empty
    // list from wrapping round.
    for (size_t i = 0; i + 1 < candidates.size(); i += 2) {
        report->onPair(report->context, candidates[i].c_str(), candidates[i + 1].c_str());
    }
    return 1;
}
