// The command line of velo-winamp, the simulated Winamp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosts/common/script_steps.h"

struct WinampOptions {
    std::vector<std::string> songs;  // the playlist
    std::string pluginFolder;        // empty: "Plugins" beside the program
    std::optional<int> lengthMs;     // how long each song plays on the clock
    bool verbose = false;
    bool terminal = false;
    bool config = false;  // open the plug-ins' settings once they run
    // Non-empty: the scripted mode, one step after another, no clock.
    std::vector<ScriptStep> steps;

    bool Scripted() const { return !steps.empty(); }
};

// Parses the arguments; on error returns nullopt and sets error.
std::optional<WinampOptions> ParseWinampOptions(const std::vector<std::string>& args,
                                                std::string& error);
