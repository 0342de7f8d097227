/*
 * Hands the tags over as C strings owned by a local, so take must copy what it wants to keep.
 */
#include "hosts/desktop/song_tags_module.h"

#include "hosts/desktop/song_tags.h"

void velo_read_song_tags(const char* path,
                         void (*take)(void* context, const char* title, const char* artist),
                         void* context) {
    const SongTags tags = ReadSongTags(path);
    take(context, tags.title.c_str(), tags.artist.c_str());
}
