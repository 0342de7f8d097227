// The index of the lyric files inside the user's lyric packs (ZIP and RAR archives
// named in the search list), so that a song change searches memory instead of
// opening every pack.
#pragma once

#include "engine/lyric/lrc_document.h"

// Rebuilds the index from the settings' search list on a worker thread.
void StartPackIndexBuild();

// Appends the (pack entry, entry name) pairs whose names match the title and artist
// of record (128 bytes in the ID3v1 layout), waiting while a build runs. Returns the
// pairs appended.
int SearchPackIndex(const char* record, CandidateList& candidates);
