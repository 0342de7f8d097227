// Test support for tagmend: MP3-like files with stacks of records in temp folders.
#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "tag/tag_record.h"
#include "testing/temp_dir.h"

namespace velotest {

// Builds song files in memory and reads their records back from disk, with Fields as the plain
// form in both directions. SongBytes puts one RecordBytes block per Fields behind some filler, and
// RecordOf turns a stored record into Fields again. The comparison and PrintTo let a failed test
// show both sides in readable form.
struct Fields {
    std::string title{}, artist{}, album{}, year{}, comment{};
    char genre = 13;
};

inline std::string RecordBytes(const Fields& f) {
    TagRecord r = BlankTagRecord();
    SetTagFieldNulPadded(r, kTagTitle, f.title);
    SetTagFieldNulPadded(r, kTagArtist, f.artist);
    SetTagFieldNulPadded(r, kTagAlbum, f.album);
    SetTagFieldNulPadded(r, kTagYear, f.year);
    SetTagFieldNulPadded(r, kTagComment, f.comment);
    // The genre is the record's last byte and has no text field of its own.
    r[kTagRecordSize - 1] = f.genre;
    return std::string(r.data(), r.size());
}

// Audio-like bytes that hold no "TAG" block, then the records, the last one last.
inline std::string SongBytes(std::initializer_list<Fields> records = {}) {
    std::string bytes = "ID3\x03";
    // The filler runs through lower-case letters only, from a to w.
    for (int i = 0; i < 600; ++i) bytes += static_cast<char>('a' + i % 23);
    for (const Fields& f : records) bytes += RecordBytes(f);
    return bytes;
}

inline Fields RecordOf(const std::string& path, int k = 1) {
    TagRecord r;
    // A record that can't be read turns into a title of its own, so the comparison fails with a
    // telling text.
    if (!ReadTagRecord(path, k, r)) return {"<none>"};
    return {GetTagField(r, kTagTitle), GetTagField(r, kTagArtist),  GetTagField(r, kTagAlbum),
            GetTagField(r, kTagYear),  GetTagField(r, kTagComment), r[kTagRecordSize - 1]};
}

inline bool operator==(const Fields& a, const Fields& b) {
    return a.title == b.title && a.artist == b.artist && a.album == b.album && a.year == b.year &&
           a.comment == b.comment && a.genre == b.genre;
}

inline void PrintTo(const Fields& f, std::ostream* os) {
    *os << "{" << f.title << "|" << f.artist << "|" << f.album << "|" << f.year << "|" << f.comment
        << "|" << static_cast<int>(f.genre) << "}";
}

inline void MakeReadOnly(const std::string& path) {
    chmod(path.c_str(), 0444);
}

}  // namespace velotest
