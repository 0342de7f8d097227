#include "tag/tag_record.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/win/codepage.h"
#include "platform/win/files.h"

namespace {

constexpr int TagFieldOffset(int field) {
    int offset = 0;
    for (int i = 0; i < field; ++i) offset += kTagFieldWidths[i];
    return offset;
}

static_assert(TagFieldOffset(kTagFieldCount) == kTagRecordSize);
static_assert(kTagGenre + 1 == kTagFieldCount && TagFieldOffset(kTagGenre) == 127);

bool ValidField(int field) {
    return field >= 0 && field < kTagFieldCount;
}

bool StartsWithMarker(const char* block) {
    return memcmp(block, "TAG", 3) == 0;
}

// The file size, or nullopt when it can't be had.
std::optional<int64_t> FileSize(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

// Where record k starts in a file of size bytes; nullopt when the file has no block k.
std::optional<int64_t> BlockOffset(int64_t size, int k) {
    if (k < 1) return std::nullopt;
    int64_t back = int64_t{kTagRecordSize} * k;
    if (back > size) return std::nullopt;
    return size - back;
}

// Reads exactly size bytes at offset; false on an error or an early end of file.
bool ReadExactly(int fd, char* out, size_t size, int64_t offset) {
    while (size > 0) {
        ssize_t n = pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Reads block k of an open file when it is a record.
bool ReadRecordAt(int fd, int64_t size, int k, TagRecord& record) {
    std::optional<int64_t> at = BlockOffset(size, k);
    TagRecord block;
    if (!at || !ReadExactly(fd, block.data(), block.size(), *at)) return false;
    if (!StartsWithMarker(block.data())) return false;
    record = block;
    return true;
}

// One pwrite of the whole block: a partial write is a failure, never retried in pieces.
bool WriteBlock(int fd, const TagRecord& record, int64_t offset) {
    ssize_t n;
    do {
        n = pwrite(fd, record.data(), record.size(), static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n == kTagRecordSize;
}

// Closes f and reports whether the close (sometimes the first news of a failed write)
// succeeded.
bool CloseChecked(win::FileHandle& f) {
    return close(f.release()) == 0;
}

void SetField(TagRecord& record, int field, std::string_view text, char pad) {
    if (!ValidField(field)) return;
    text = text.substr(0, text.find('\0'));
    size_t width = static_cast<size_t>(kTagFieldWidths[field]);
    size_t n = win::Utf8PrefixLength(text, width);
    char* out = record.data() + TagFieldOffset(field);
    memcpy(out, text.data(), n);
    memset(out + n, pad, width - n);
}

}  // namespace

TagRecord BlankTagRecord() {
    TagRecord record;
    record.fill(' ');
    memcpy(record.data(), "TAG", 3);
    record[TagFieldOffset(kTagGenre)] = 13;
    return record;
}

bool ReadTagRecord(const std::string& path, int k, TagRecord& record) {
    std::string why;
    win::FileHandle f = win::OpenRegularFile(path, why);
    if (!f) return false;
    std::optional<int64_t> size = FileSize(f.get());
    return size && ReadRecordAt(f.get(), *size, k, record);
}

int CountStackedRecords(const std::string& path) {
    std::string why;
    win::FileHandle f = win::OpenRegularFile(path, why);
    if (!f) return 0;
    std::optional<int64_t> size = FileSize(f.get());
    if (!size) return 0;
    TagRecord record;
    int count = 0;
    while (count < kMaxStackedRecords && ReadRecordAt(f.get(), *size, count + 1, record)) ++count;
    return count;
}

bool AppendBlankRecord(const std::string& path) {
    // A missing file is not created: a record alone is no song.
    std::string why;
    win::FileHandle f = win::OpenRegularFileForUpdate(path, why);
    if (!f) return false;
    std::optional<int64_t> size = FileSize(f.get());
    if (!size) return false;
    if (!WriteBlock(f.get(), BlankTagRecord(), *size)) {
        // Part of a block would sit between the song and any record appended later;
        // when even the truncation fails there is nothing more to try.
        static_cast<void>(ftruncate(f.get(), static_cast<off_t>(*size)) == 0);
        return false;
    }
    return CloseChecked(f);
}

bool WriteTagRecord(const std::string& path, int k, const TagRecord& record) {
    std::string why;
    win::FileHandle f = win::OpenRegularFileForUpdate(path, why);
    if (!f) return false;
    std::optional<int64_t> size = FileSize(f.get());
    TagRecord old;
    if (!size || !ReadRecordAt(f.get(), *size, k, old)) return false;
    return WriteBlock(f.get(), record, *BlockOffset(*size, k)) && CloseChecked(f);
}

bool IsMp3Path(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".mp3") == 0;
}

std::string GetTagField(const TagRecord& record, int field) {
    if (!ValidField(field)) return {};
    return DecodeTagField(std::string_view(record.data() + TagFieldOffset(field),
                                           static_cast<size_t>(kTagFieldWidths[field])));
}

std::string DecodeTagField(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    size_t end = bytes.find_last_not_of(' ');
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
    return win::ToUtf8(bytes);
}

void SetTagFieldNulPadded(TagRecord& record, int field, std::string_view text) {
    SetField(record, field, text, '\0');
}

void SetTagFieldSpacePadded(TagRecord& record, int field, std::string_view text) {
    // Batch edits cut text at 30 bytes first; no field is wider, so the width decides.
    SetField(record, field, text, ' ');
}
