// The title and artist a song file's tags give (ID3v2, ID3v1, Vorbis comments, FLAC,
// MP4, Opus), read with TagLib for the hosts to report with the song.
#pragma once

#include <string>

struct SongTags {
    std::string title;
    std::string artist;
};

// The file's title and artist as UTF-8, blanks around them removed; empty where the
// file has none or is no regular file that can be read. The file is opened read-only.
SongTags ReadSongTags(const std::string& path);

// What a host reports: the title and the artist given, each where not empty, the
// file's tags for the rest. The file is read only when something is missing.
SongTags ReportedSongTags(const std::string& path, const std::string& title,
                          const std::string& artist);
