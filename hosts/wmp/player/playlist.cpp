/*
 * Turns song paths into the playlist's entries, one for each song in the order given, and turns an
 * entry into the media item the simulated core can serve.
 */
#include "hosts/wmp/player/playlist.h"

#include <filesystem>

#include "hosts/desktop/song_tags.h"

std::vector<PlaylistEntry> MakePlaylist(const std::vector<std::string>& songs,
                                        const std::string& title, const std::string& author) {
    std::vector<PlaylistEntry> entries;
    for (const std::string& song : songs) {
        SongTags tags = ReportedSongTags(song, title, author);
        // As a player shows an untagged file: by its name.
        if (tags.title.empty()) tags.title = std::filesystem::path(song).stem().string();
        // For /music/song.mp3 with no title at all, this stores "song".
        entries.push_back({song, tags.title, tags.artist});
    }
    return entries;
}

MediaItem MediaOf(const PlaylistEntry& entry) {
    return {entry.path, entry.title, {{"Title", entry.title}, {"Author", entry.author}}};
}
