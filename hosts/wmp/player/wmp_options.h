// The command line of velo-wmp, the simulated media player.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosts/common/script_steps.h"

// A click in the visualization area, in its client coordinates.
struct ClickStep {
    int x = 0;
    int y = 0;
    bool right = false;
};

// One step of the scripted mode: the steps the hosts share, or a click.
struct WmpStep {
    std::optional<ScriptStep> shared;
    ClickStep click;
};

struct WmpOptions {
    std::vector<std::string> songs;  // the playlist
    std::string effect;              // the registered effect's name; empty: none
    std::string title;               // given: replaces every item's title tag
    std::string author;              // given: replaces every item's author tag
    std::optional<int> lengthMs;     // how long each item plays on the clock
    bool list = false;               // print the registered plug-ins instead of playing
    bool verbose = false;
    // Non-empty: the scripted mode, one step after another, no clock.
    std::vector<WmpStep> steps;

    bool Scripted() const { return !steps.empty(); }
};

// Parses the arguments; on error returns nullopt and sets error.
std::optional<WmpOptions> ParseWmpOptions(const std::vector<std::string>& args, std::string& error);
