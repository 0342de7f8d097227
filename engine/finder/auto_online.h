// The automatic online search of a song change that found no local lyric.
#pragma once

#include <string>

// Asks the online sources that "select_online" switches on (both lyric services
// without a script), then LRCLIB, for the current song's artist and title; the first
// lyric that arrives is loaded and stored in the download folder. Sets the status
// text as it goes and returns where the lyric came from ("" when none loaded).
std::string AutoOnlineSearch();
