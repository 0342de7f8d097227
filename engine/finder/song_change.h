// What happens when a host reports the song that now plays.
#pragma once

#include <string>

#include "engine/lyric/lrc_document.h"

struct CLyricEngine;

// Decides whether anything changed, takes title and artist, finds the song's lyric
// and loads it. Always returns 1.
int SongChangedFlow(CLyricEngine* engine, const char* path, const char* title, const char* artist);

// Appends the lyric files named like the song (".LRC", then ".TXT", found without
// regard to letter case) that hold a timed line; returns the pairs appended.
int SameNameCandidates(const std::string& songPath, CandidateList& candidates);
