/*
 * Lets given values win over the file's: with a title but no artist, the title stays and only the
 * read artist is used.
 */
#include "hosts/desktop/song_tags.h"

SongTags ReportedSongTags(const std::string& path, const std::string& title,
                          const std::string& artist) {
    SongTags tags{title, artist};
    if (!title.empty() && !artist.empty()) return tags;
    SongTags read = ReadSongTags(path);
    if (tags.title.empty()) tags.title = read.title;
    if (tags.artist.empty()) tags.artist = read.artist;
    return tags;
}
