// Writes lyric list index files ("0lrcstd.ls") for test fixtures: nothing else in the
// system writes one. The layout is the header, then the prefix, suffix, title and
// singer lists, the records and the record-offset table; Layout says where each lies,
// so a test can damage one part with PutInt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace listindex {

struct Record {
    int title = 0;   // index into Index::titles; records may share one
    int singer = 0;  // the indices stored in the record, as they are
    int suffix = 0;
    int prefix = 0;
};

struct Index {
    std::vector<std::string> singers;
    std::vector<std::string> prefixes;
    std::vector<std::string> suffixes;
    std::vector<std::string> titles;  // each written once
    std::vector<Record> records;
    std::string webAddress;  // cut to fit their header fields with a zero byte
    std::string baseAddress;
};

// Where the parts of a written file lie.
struct Layout {
    int32_t prefixes = 0;
    int32_t suffixes = 0;
    int32_t titles = 0;
    int32_t singers = 0;
    int32_t records = 0;           // the first record; each is 12 bytes
    int32_t table = 0;             // the record-offset table
    std::vector<int32_t> titleAt;  // the offset of each of Index::titles
};

// Strings longer than 255 bytes are cut.
std::string Write(const Index& index, Layout* layout = nullptr);

// Stores value little-endian in size bytes (1, 2 or 4) at offset, growing bytes with
// zeros when it is too short.
void PutInt(std::string& bytes, size_t offset, int64_t value, int size);

// Header fields, for PutInt.
inline constexpr size_t kRecordCountAt = 8;
inline constexpr size_t kPrefixListAt = 16;
inline constexpr size_t kSuffixListAt = 20;
inline constexpr size_t kSingerListAt = 24;
inline constexpr size_t kPrefixCountAt = 32;
inline constexpr size_t kSuffixCountAt = 34;
inline constexpr size_t kSingerCountAt = 36;
inline constexpr size_t kRecordTableAt = 40;
inline constexpr size_t kWebAddressAt = 56;
inline constexpr size_t kBaseAddressAt = 184;
inline constexpr size_t kHeaderSize = 440;

}  // namespace listindex
