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
        } else if (a == "--plugins" || a == "--length") {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            const std::string& v = args[++i];
            int n = 0;
            if (a == "--plugins") {
                o.pluginFolder = v;
            } else if (ParseIntArgument(v, n) && n > 0) {
                o.lengthMs = n;
            } else {
                error = a + " needs a number, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a.rfind("--", 0) == 0) {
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
