// Loading a found lyric into the document and writing lyric files back.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/byte_buffer.h"
#include "engine/lyric/lrc_document.h"

// Reads one entry of a lyric pack into out; false when the pack can't be opened.
using PackEntryReader = bool (*)(const std::string& packPath, const std::string& entry,
                                 ByteBuffer& out);
// The pack code registers its ZIP and RAR readers; until then pack entries load nothing.
void SetPackEntryReaders(PackEntryReader zip, PackEntryReader rar);

// Reads a lyric file whole: a regular file of at most 16 MiB. Anything else is no
// lyric and gets a diagnostic line; out is then empty.
bool ReadLyricFile(const std::string& path, ByteBuffer& out);

// Loads candidate pair index (the last pair when beyond the list) into the document;
// returns the index used, or -1 when the list holds no pair.
int LoadCandidate(const CandidateList& candidates, int index);

// A lyric the user downloaded by hand: 0 when shorter than 100 bytes, the size when
// it parsed (and was stored in downloadDir as "artist - title.lrc"), 1 when it held
// no timed line.
int LoadDownloadedLyric(ByteBuffer& buffer, const std::string& downloadDir, const char* artist,
                        const char* title);

// Stores an automatically downloaded lyric in downloadDir as the current lyric file;
// returns its size, 0 for an empty lyric.
int StoreDownloadedLyric(ByteBuffer& lyric, const std::string& downloadDir, const char* sourceName,
                         const char* artist, const char* title);

// Replaces the current lyric file with its text, CR LF and the offset tag;
// returns the bytes written, -1 when the file could not be written.
int WriteOffsetBack();

// A name part from tags or the web made safe to stand inside one file name.
std::string SafeFileNamePart(std::string_view part);
