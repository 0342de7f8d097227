// The command line of `velo follow`.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct FollowOptions {
    // The player followed, by the end of its bus name ("mpv", "vlc"); empty: any.
    std::string player;
    // How far ahead of the player the lyric runs, in milliseconds.
    int leadMs = 300;
    // The terminal view even where a display exists.
    bool terminal = false;
    // Prints what the lyric window shows each time its current line changes, as
    // `velo play --at` does, instead of a view.
    bool blocks = false;
    // The desktop overlay too, from the start (the lyric window's menu toggles it).
    bool overlay = false;
    // Diagnostics and the script's console on standard error instead of the log.
    bool verbose = false;
    // --autostart on|off: write or remove the desktop session's entry, then end.
    std::optional<bool> autostart;
};

// Parses the arguments after "follow"; on error returns nullopt and sets error.
std::optional<FollowOptions> ParseFollowOptions(const std::vector<std::string>& args,
                                                std::string& error);
