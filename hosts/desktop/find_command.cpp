// velo find: one song change as a host reports it, and what the search saw.
#include <cstdio>
#include <string>

#include "hosts/common/engine_binding.h"
#include "hosts/common/output_routing.h"
#include "hosts/desktop/play_options.h"
#include "hosts/desktop/song_tags.h"
#include "hosts/desktop/tool_commands.h"
#include "hosts/desktop/usage.h"
#include "velo/search_report.h"

namespace {

// One entry of the candidate list that Block numbers and prints, holding its own copies of the
// text handed to Collect.
struct Candidate {
    std::string kind;
    std::string name;
};

// The engine calls this through report.candidate, and user is the vector that RunFind put in
// report.user. Both strings must be non-null, since std::string is built from them. Entries keep
// the order of the calls, and Block relies on that when it compares their index with chosen and
// loaded.
void Collect(void* user, int, const char* kind, const char* name) {
    static_cast<std::vector<Candidate>*>(user)->push_back({kind, name});
}

// "file", or the pack's kind and path: what a user recognises in the list.
std::string Where(const Candidate& c) {
    // The kind's first letter picks the word and its first three characters are dropped. A kind of
    // three characters or fewer has no path left and is listed as a file.
    if (c.kind.size() > 3 && (c.kind[0] == 'z' || c.kind[0] == 'r')) {
        return std::string(c.kind[0] == 'z' ? "zip " : "rar ") + c.kind.substr(3) + ": " + c.name;
    }
    return "file " + c.name;
}

std::string Block(const std::string& song, const VeloSearchReport& report,
                  const std::vector<Candidate>& candidates) {
    std::string block =
        "song: " + song + "\nsearch: " + report.artist + " - " + report.title + "\n";
    for (size_t k = 0; k < candidates.size(); ++k) {
        block += std::to_string(k) + " " + Where(candidates[k]);
        // The two marks are independent, so one row can carry both, and an index of -1 matches no
        // row.
        if (static_cast<int>(k) == report.chosen) block += "  [chosen]";
        if (static_cast<int>(k) == report.loaded) block += "  [loaded]";
        block += "\n";
    }
    // The cast is reached only for an index of 0 or more, and an index past the list falls through
    // to the next branches instead of reading beyond it.
    if (report.loaded >= 0 && static_cast<size_t>(report.loaded) < candidates.size()) {
        block += "lyric: " + Where(candidates[static_cast<size_t>(report.loaded)]) + "\n";
    } else if (report.lyricLoaded && report.onlineSource[0]) {
        block += std::string("lyric: online ") + report.onlineSource + "\n";
    } else {
        block += "lyric: none\n";
    }
    return block + "--\n";
}

}  // namespace

int RunFind(const std::vector<std::string>& args) {
    std::string error;
    std::optional<PlayOptions> options = ParsePlayOptions(args, error);
    if (options && (options->songs.size() != 1 || !options->steps.empty() || options->lengthMs)) {
        error = "find takes one song, --title, --artist and --verbose";
        options.reset();
    }
    if (!options || !MakeSongPathsAbsolute(*options, error)) return UsageError("find", error);
    OutputRouting routing(options->verbose);
    EngineBinding binding;
    if (!BindEngine(binding, reinterpret_cast<const void*>(&RunFind))) {
        fprintf(stderr, "velo: the engine library velocore0 could not be loaded\n");
        return 2;
    }
    ILyricEngine* e = binding.engine;
    // No window: the search is what is asked for.
    e->lpVtbl->Attach(e, binding.module, nullptr, 0);
    const std::string& song = options->songs.front();
    // The song's tags as velo play reports them, so both search alike.
    const SongTags tags = ReportedSongTags(song, options->title, options->artist);
    e->lpVtbl->SongChanged(e, song.c_str(), tags.title.c_str(), tags.artist.c_str());

    std::vector<Candidate> candidates;
    VeloSearchReport report{};
    report.candidate = Collect;
    report.user = &candidates;
    // Zero would name the first candidate, so both start at -1, meaning none.
    report.chosen = report.loaded = -1;
    if (!binding.factory(VELO_REQUEST_SEARCH_REPORT, &report)) {
        fprintf(stderr, "velo: the engine gives no search report\n");
        UnbindEngine(binding);
        return 2;
    }
    const std::string block = Block(song, report, candidates);
    // Anything still buffered for standard error goes out before the block, which keeps the order
    // where both streams end in one place.
    fflush(stderr);
    fwrite(block.data(), 1, block.size(), stdout);
    fflush(stdout);
    UnbindEngine(binding);
    // The exit code tells a script the outcome: 0 with a lyric, 1 without one; 2 is returned above
    // when the engine or its report is missing.
    return report.lyricLoaded ? 0 : 1;
}
