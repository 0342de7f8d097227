// The lyric list index "0lrcstd.ls": a binary catalogue of lyric titles with their
// singers and download paths, read each time a host attaches. Nothing in the system
// writes it or consults what was read beyond keeping it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kLyricListIndexFile = "0lrcstd.ls";
inline constexpr int kLyricListIndexHeaderSize = 440;

// Reads the index in bytes, appending "singer - title" per record to titles and the
// record's download path to paths, and setting base to the download base address; what
// it reads goes out as diagnostic lines. Returns the number of titles, or -1 when bytes
// is empty, lacks the magic "LS" or is shorter than the header.
//
// A damaged index loads what lies within bounds: a list ends at the first string that
// would pass the end of the file, the record table at the first entry past it, and a
// record whose title lies outside the file, or whose singer, prefix or suffix index lies
// outside its list, is skipped, so both lists stay in step. Nothing is read outside
// bytes.
int ReadLyricListIndex(std::string_view bytes, std::vector<std::string>& titles,
                       std::vector<std::string>& paths, std::string& base);

// The same for the file at path: -1 also when it is missing.
int LoadLyricListIndex(const char* path, std::vector<std::string>& titles,
                       std::vector<std::string>& paths, std::string& base);

// Empties the online state's index and loads it again from path: by default the file in
// the current folder, which is the engine's. Returns as LoadLyricListIndex.
int ReloadLyricListIndex(const char* path = kLyricListIndexFile);
