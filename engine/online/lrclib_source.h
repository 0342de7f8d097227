// LRCLIB, a free lyric database without keys, at the address of the setting
// "LRC_LRCLIB_URL" (empty: not asked). The automatic search asks it after the two lyric
// services; the online search adds its records to the list it offers. Only a record's
// synced (timed) lyric counts as a lyric.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/byte_buffer.h"

struct LrclibRecord {
    std::string display;  // "artist - title (album, m:ss)"
    std::string url;      // the record's /api/get/ID address, for FetchLrclibLyric
};

// Appends the records LRCLIB finds for artist and title that hold a synced lyric, those
// whose artist and title match without regard to case first. Returns the number
// appended (0 also when LRCLIB is switched off), -1 when the title is empty, -2 when
// LRCLIB could not be reached.
int SearchLrclib(const char* artist, const char* title, std::vector<LrclibRecord>& out);

// Whether url is a record address of the LRCLIB in the settings, which FetchLrclibLyric
// downloads (its answer is JSON, not a lyric file).
bool IsLrclibRecordUrl(std::string_view url);

// Downloads the record at url into lyric as LRC text, replacing what it held. Returns
// the lyric's size: 0 when the record holds no synced lyric or the answer is not a
// record; -2 when the address could not be reached.
int FetchLrclibLyric(const char* url, ByteBuffer& lyric);
