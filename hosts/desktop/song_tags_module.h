// velotags.so: velo's tag reading with TagLib, loaded only when a song's tags are read
// (song_tags_on_use.cpp), since loading TagLib costs more than the rest of a short run.
#pragma once

#define VELO_TAGS_MODULE "velotags.so"
#define VELO_TAGS_ENTRY "velo_read_song_tags"

// ReadSongTags(path), handed to take before this returns.
extern "C" __attribute__((visibility("default"))) void velo_read_song_tags(
    const char* path, void (*take)(void* context, const char* title, const char* artist),
    void* context);
