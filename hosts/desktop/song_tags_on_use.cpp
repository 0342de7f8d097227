#include "hosts/desktop/own_module.h"
#include "hosts/desktop/song_tags.h"
#include "hosts/desktop/song_tags_module.h"

SongTags ReadSongTags(const std::string& path) {
    using Entry = void (*)(const char*, void (*)(void*, const char*, const char*), void*);
    static const auto entry = reinterpret_cast<Entry>(OwnModuleFunction(
        VELO_TAGS_MODULE, VELO_TAGS_ENTRY, reinterpret_cast<const void*>(&ReadSongTags)));
    // Without the module the song is reported without tags, as a file without any is.
    SongTags tags;
    if (!entry) return tags;
    entry(
        path.c_str(),
        [](void* context, const char* title, const char* artist) {
            *static_cast<SongTags*>(context) = SongTags{title, artist};
        },
        &tags);
    return tags;
}
