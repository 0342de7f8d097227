// What happens when a host reports the song that now plays.
#pragma once

// What the flow shows through the windows, which the rooms above it hold.
struct SongChangeView {
    // Empties the lyric view.
    void (*clearLyric)();
    // Sets the lyric window's caption while the window is open.
    void (*setCaption)(const char* text);
    // Shows the new song in the online search dialog while it is open; may be null.
    void (*refreshOnlineDialog)() = nullptr;
};

// Decides whether anything changed, takes title and artist, finds the song's lyric
// beside it, in the lyric folders and packs or online, and loads it. Always returns 1.
int SongChangedFlow(const char* path, const char* title, const char* artist,
                    const SongChangeView& view);
