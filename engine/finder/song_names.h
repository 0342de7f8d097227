// The title and artist a song is searched by: the host's when it gave both, else the
// ones in the song file's ID3v1 tag.
#pragma once

#include <string>

struct SongNames {
    std::string title;
    std::string artist;
    // The song file's tag was found and read.
    bool fromTag = false;
};

// Takes title and artist from the host when both are given and not empty, else from
// the file's tag; an MP3 file without a tag gets a blank one appended, so that a tag
// fixer finds a record to fill. Blanks around both are removed; a host's title or
// artist that only the removal emptied is kept as given.
SongNames TakeSongNames(const std::string& path, const char* title, const char* artist);
