// The index of the lyric files inside the user's lyric packs (ZIP and RAR archives
// named in the search list), so that a song change searches memory instead of
// opening every pack.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lyric/lrc_document.h"

// Rebuilds the index from the settings' search list on a worker thread. The list is
// copied here, on the caller's thread, so the settings may change during the build.
void StartPackIndexBuild();
// The same from a search list of the caller's (velo pack checks packs by name).
void StartPackIndexBuild(std::vector<std::string> searchList);

// Appends the (pack entry, entry name) pairs whose names match the title and artist
// of record (128 bytes in the ID3v1 layout), waiting while a build runs. Returns the
// pairs appended.
int SearchPackIndex(const char* record, CandidateList& candidates);

// Waits like a search, then hands every pair of the complete index to visit, in
// order. Returns the pairs visited.
int VisitPackIndex(
    const std::function<void(const std::string& source, std::string_view name)>& visit);

namespace packs {

// True once the last build started has finished.
bool IndexReady();
// Back to the state of a new engine: no index, not ready; a running build is abandoned.
void ResetIndex();

}  // namespace packs
