// The current lyric, owned by the lyric subsystem: other rooms read it here and change
// it only through the lyric functions (this header's and lyric_files.h's, sync.h's).
#pragma once

#include <string>

#include "engine/lyric/lrc_document.h"

struct LyricState {
    LrcDocument doc;
    // The lyric file's own bytes and path, for writing the offset back in its encoding.
    std::string lyricText;
    std::string lyricPath;
    // Counts the times the state was handed out for writing, so that a view can tell
    // that the lyric it drew is still the lyric there is.
    unsigned version = 0;
};

namespace lyric {

const LyricState& State();
// Back to the lyric of a fresh process; tests start from it.
void ResetState();

// A new song: no lyric yet (not loaded, status none) and no lyric file.
void Forget();
// A local candidate was chosen and is about to be loaded.
void MarkLoading();
// The online search has started: no status yet.
void MarkSearchingOnline();
// Neither the local nor the online search found a lyric.
void MarkNotFound();
// ParseLrc into the current document; returns the line count.
int ParseIntoCurrent(const char* text, int length);

}  // namespace lyric
