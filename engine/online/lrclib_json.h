// Reading LRCLIB's JSON answers: a search's array of records and a get's one record.
// Answers come from the network, so anything malformed reads as nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What Velo uses of an LRCLIB record. Text fields are empty when the answer held null,
// no such field or a value of another type.
struct LrclibEntry {
    int64_t id = -1;  // -1: no usable id
    std::string artist;
    std::string title;
    std::string album;
    double duration = 0;  // seconds
    std::string synced;   // the timed lyric, the only lyric Velo takes
};

// The records of a search answer (a JSON array of objects), in the answer's order.
// Elements that are not objects are passed over; an answer that is not complete, valid
// JSON, or nests deeper than a record's fields need, gives no records at all.
std::vector<LrclibEntry> ReadLrclibSearch(std::string_view text);

// The record of a get answer (one JSON object); nullopt on the same terms.
std::optional<LrclibEntry> ReadLrclibRecord(std::string_view text);

// "artist - title (album, m:ss)", as the online search's list shows a record.
std::string DescribeLrclibEntry(const LrclibEntry& entry);
