// The local half of the lyric search: lyric files beside the song, in the user's
// lyric folders and in the lyric packs, collected in the order the smart-search
// script numbers them.
#pragma once

#include <string>

#include "engine/lyric/lrc_document.h"
#include "tag/tag_record.h"

// At most this many files are taken from one folder.
inline constexpr int kMaxFolderMatches = 255;

// Appends, each as ("000", path) unless a pack's: the lyric named like the song
// (".lrc", then ".txt", letter case ignored) when it holds a timed line; the song
// folder's files "*TITLE*.lrc"; each lyric folder of the search list's; the packs'.
// Title and artist come from record. Returns the pairs appended.
int LocalSearch(const std::string& songPath, const TagRecord& record, CandidateList& candidates);

// Appends the files "*TITLE*.lrc" of one folder (letter case ignored, a leading track
// number left out of the title), in the order the folder lists them. Returns the
// files appended; 0 when the title is empty.
int FolderSearch(const std::string& folder, const TagRecord& record, CandidateList& candidates);

// Whole name against whole pattern as a file system's wildcard search does it: "*"
// any run, "?" any one byte, ASCII letters without regard to case.
bool FileNameMatches(std::string_view name, std::string_view pattern);
