// The ID3v1 record: the fixed 128-byte block at the end of a song file that gives
// its title and artist. The engine, the plug-ins and the tag fixer read and write it
// only through these operations.
#pragma once

#include <array>
#include <string>
#include <string_view>

inline constexpr int kTagRecordSize = 128;
inline constexpr int kTagFieldCount = 7;
// Field widths in record order; a field's offset is the sum of the widths before it.
inline constexpr std::array<int, kTagFieldCount> kTagFieldWidths{3, 30, 30, 30, 4, 30, 1};

// Field indices: marker "TAG", title, artist, album, year, comment, genre byte.
enum TagField { kTagMarker, kTagTitle, kTagArtist, kTagAlbum, kTagYear, kTagComment, kTagGenre };

// A file of nothing but "TAG" blocks must not keep a reader counting for long.
inline constexpr int kMaxStackedRecords = 1024;

using TagRecord = std::array<char, kTagRecordSize>;

// 128 spaces with "TAG" in front and the genre byte 13: every text field reads empty.
TagRecord BlankTagRecord();

// Record k of the file's stack (1 = the last 128 bytes, 2 = the 128 before them, ...)
// into record when the whole block could be read and begins with "TAG"; otherwise
// false and record untouched. Only regular files are opened.
bool ReadTagRecord(const std::string& path, int k, TagRecord& record);

// How many records in a row end the file (0 when the last block is not one), at most
// kMaxStackedRecords.
int CountStackedRecords(const std::string& path);

// Whether path names an MPEG audio file by its extension, the only kind a record may
// be appended to: any other kind would be damaged for strict readers by the bytes.
bool IsMp3Path(const std::string& path);

// Appends exactly one blank record to an existing regular file; on any failure the
// file keeps its old size and the result is false.
bool AppendBlankRecord(const std::string& path);

// Writes record over record k of the file, in place and in one write. Refused (false,
// file untouched) unless block k exists and is a record, so song data is never
// overwritten.
bool WriteTagRecord(const std::string& path, int k, const TagRecord& record);

// The field's bytes up to the first NUL, trailing spaces removed, as UTF-8 (bytes that
// are not UTF-8 are decoded from the legacy code page). "" for an index outside 0 to 6.
std::string GetTagField(const TagRecord& record, int field);
// The same reading of a tag field's bytes taken from elsewhere.
std::string DecodeTagField(std::string_view bytes);

// Copies text (up to a NUL) into the field, cut at the field's width without splitting
// a UTF-8 character, and fills the rest with NUL bytes or with spaces. An index
// outside 0 to 6 leaves the record as it is.
void SetTagFieldNulPadded(TagRecord& record, int field, std::string_view text);
void SetTagFieldSpacePadded(TagRecord& record, int field, std::string_view text);
