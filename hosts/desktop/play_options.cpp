/*
 * Reads the arguments in one pass: script steps get the first try at each argument, then the named
 * options, and what is left is a song. Paths stay as typed until the separate call to
 * MakeSongPathsAbsolute rewrites them in place.
 */
#include "hosts/desktop/play_options.h"

#include "hosts/common/absolute_path.h"
#include "hosts/common/int_argument.h"
#include "hosts/common/script_steps.h"

std::optional<PlayOptions> ParsePlayOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    PlayOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const StepArgument step = TakeStepArgument(args, i, false, o.steps, error);
        if (step == StepArgument::Error) return std::nullopt;
        if (step == StepArgument::Taken) continue;
        int n = 0;
        if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--terminal") {
            o.terminal = true;
        } else if (a == "--title") {
            if (!TakeOptionValue(args, i, o.title, error)) return std::nullopt;
        } else if (a == "--artist") {
            if (!TakeOptionValue(args, i, o.artist, error)) return std::nullopt;
        } else if (a == "--length") {
            if (!TakeLengthValue(args, i, n, error)) return std::nullopt;
            // Set only here, so without --length it stays empty instead of becoming 0.
            o.lengthMs = n;
        } else if (a.rfind("--", 0) == 0) {
            // Two dashes make an option: a song named "-x.mp3" passes this test and reaches the
            // songs below.
            error = "unknown option " + a;
            return std::nullopt;
        } else {
            o.songs.push_back(a);
        }
    }
    if (o.songs.empty()) {
        error = "no song given";
        return std::nullopt;
    }
    return o;
}

bool PlayOptions::TakesSnapshots() const {
    // The leading :: picks the free function; the bare name would find this member, which takes no
    // steps.
    return ::TakesSnapshots(steps);
}

// The first failure stops the work, so songs before it may already be rewritten.
bool MakeSongPathsAbsolute(PlayOptions& options, std::string& error) {
    for (std::string& song : options.songs) {
        if (!MakeAbsolutePath(song, "song's", error)) return false;
    }
    for (PlayStep& step : options.steps) {
        if (!MakeAbsolutePath(step.snapshot, "snapshot's", error)) return false;
    }
    return true;
}
