/*
 * Fills a WinampOptions in one pass from left to right: scripted steps are tried first, then the
 * named options, and what remains is a song. The first bad argument ends the parse without a
 * result.
 */
#include "hosts/winamp/player/winamp_options.h"

#include "hosts/common/int_argument.h"

std::optional<WinampOptions> ParseWinampOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    WinampOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const StepArgument step = TakeStepArgument(args, i, true, o.steps, error);
        if (step == StepArgument::Error) return std::nullopt;
        if (step == StepArgument::Taken) continue;
        const std::string& a = args[i];
        if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--terminal") {
            o.terminal = true;
        } else if (a == "--config") {
            o.config = true;
        } else if (a == "--plugins") {
            if (!TakeOptionValue(args, i, o.pluginFolder, error)) return std::nullopt;
        } else if (a == "--length") {
            int n = 0;
            if (!TakeLengthValue(args, i, n, error)) return std::nullopt;
            // Set only when the option is given, so an absent --length stays distinct from 0.
            o.lengthMs = n;
        } else if (a.rfind("--", 0) == 0) {
            // Only two dashes mark an option, so "-x" would be queued as a song.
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
