// The player's playlist: each song's path with the title and author it shows, and the
// media item the core gives the plug-ins for it.
#pragma once

#include <string>
#include <vector>

#include "hosts/wmp/player/simulated_core.h"

struct PlaylistEntry {
    std::string path;
    std::string title;   // the title tag, or the file's name without its extension
    std::string author;  // the author tag; may be empty
};

// The songs' tags, a given title or author replacing the file's.
std::vector<PlaylistEntry> MakePlaylist(const std::vector<std::string>& songs,
                                        const std::string& title, const std::string& author);

// Named by its title, which is also its "Title" attribute, with its "Author".
MediaItem MediaOf(const PlaylistEntry& entry);
