// The command line of `velo play`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosts/common/script_steps.h"

using PlayStep = ScriptStep;

struct PlayOptions {
    std::vector<std::string> songs;  // as given, absolute once made so
    std::string title;
    std::string artist;
    std::optional<int> lengthMs;
    // Diagnostics and the script's console on standard error instead of the log.
    bool verbose = false;
    // The terminal view even where a display exists.
    bool terminal = false;
    // Non-empty: the scripted mode, one step after another, no clock.
    std::vector<PlayStep> steps;

    bool TakesSnapshots() const;
};

// Parses the arguments after "play"; on error returns nullopt and sets error.
std::optional<PlayOptions> ParsePlayOptions(const std::vector<std::string>& args,
                                            std::string& error);

// Makes every relative song and snapshot path absolute against the current folder
// (the engine changes it when it loads); false, with
// error set, when that folder can't be read (e.g. its path is longer than PATH_MAX).
bool MakeSongPathsAbsolute(PlayOptions& options, std::string& error);
