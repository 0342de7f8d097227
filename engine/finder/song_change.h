// What happens when a host reports the song that now plays.
#pragma once

#include <string>

#include "engine/lyric/lrc_document.h"

// What the flow shows through the lyric window, which the rooms above it hold.
struct SongChangeView {
    // Empties the lyric view.
    void (*clearLyric)();
    // Sets the lyric window's caption while the window is open.
    void (*setCaption)(const char* text);
};

// Decides whether anything changed, takes title and artist, finds the song's lyric
// and loads it. Always returns 1.
int SongChangedFlow(const char* path, const char* title, const char* artist,
                    const SongChangeView& view);

// Appends the lyric files named like the song (".LRC", then ".TXT", found without
// regard to letter case) that hold a timed line; returns the pairs appended.
int SameNameCandidates(const std::string& songPath, CandidateList& candidates);
