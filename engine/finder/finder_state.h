// What the lyric finder knows of the song that plays; other rooms read it here, and
// only the song-change flow writes it.
#pragma once

#include <string>

struct FinderState {
    // The last report exactly as the host gave it (at most 200 bytes of title and
    // artist); it decides whether a report is new.
    std::string songPath;
    std::string songTitle;
    std::string songArtist;
    std::string taggedPath;
    // The current song's artist and title after normalisation, in fields of these widths.
    char artist[1024] = {};
    char title[256] = {};
    // What the lyric view shows while no lyric is loaded.
    std::string statusText;
};

namespace finder {

const FinderState& State();
// Back to a fresh process's state; tests start from it.
void ResetState();
// A new engine knows no artist or title; the last report stays.
void ClearArtistAndTitle();

}  // namespace finder
