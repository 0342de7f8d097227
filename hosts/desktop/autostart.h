// The user's XDG autostart entry that starts `velo follow` with the desktop session.
#pragma once

#include <string>

// The entry's path: $XDG_CONFIG_HOME/autostart/velo.desktop (else ~/.config/...);
// "" when no home folder can be had.
std::string AutostartEntryPath();

// The entry for the velo program at programPath.
std::string AutostartEntry(const std::string& programPath);

// Writes the entry (on) or removes it (off). Returns false with why set when it could
// not; removing an entry that is not there succeeds.
bool SetAutostart(bool on, const std::string& programPath, std::string& why);
