/*
 * Cuts title and artist out of a song's ID3v1 record, at bytes 3 to 32 and 33 to 62, and skips the
 * file when the path repeats the last one found.
 */
#include "hosts/winamp/song_record.h"

#include <string_view>

#include "platform/win/codepage.h"
#include "tag/tag_record.h"

namespace {

std::string FieldText(const TagRecord& record, int offset) {
    std::string_view bytes(record.data() + offset, 30);
    // Without a zero byte find gives npos and all 30 bytes stay.
    return win::ToUtf8(bytes.substr(0, bytes.find('\0')));
}

SongNamesFromRecord NamesOf(const TagRecord& record) {
    return {FieldText(record, 3), FieldText(record, 33)};
}

}  // namespace

SongNamesFromRecord SongRecordReader::Read(const std::string& path) {
    if (!lastPath_.empty() && path == lastPath_) return last_;
    TagRecord record;
    if (ReadTagRecord(path, 1, record)) {
        lastPath_ = path;
        last_ = NamesOf(record);
        return last_;
    }
    if (IsMp3Path(path) && AppendBlankRecord(path)) return NamesOf(BlankTagRecord());
    return {};
}
