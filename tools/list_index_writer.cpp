/*
 * Builds the whole index in one byte string, appending the parts in file order and noting the
 * offset at which each starts. The header is reserved as zeros first, and its offsets and counts
 * are filled in last, once the parts they describe are in place. Titles have to precede the
 * records, which store title offsets, and the records precede the table, which stores theirs.
 */
#include "tools/list_index_writer.h"

#include <algorithm>

namespace listindex {

namespace {

// One length byte, then the text: "abc" becomes 3, a, b, c. The cap of 255 is the most that byte
// can hold, and it counts bytes, not characters.
void PutCounted(std::string& bytes, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), 255);
    bytes += static_cast<char>(n);
    bytes.append(text, 0, n);
}

int32_t PutList(std::string& bytes, const std::vector<std::string>& list) {
    const auto at = static_cast<int32_t>(bytes.size());
    for (const std::string& text : list) PutCounted(bytes, text);
    return at;
}

// Overwrites exactly as many bytes as it takes from text, so nothing behind the field moves, and
// leaves the field's last byte zero: the 128-byte web address field takes at most 127.
void PutText(std::string& bytes, size_t offset, const std::string& text, size_t field) {
    bytes.replace(offset, std::min(text.size(), field - 1), text, 0, field - 1);
}

}  // namespace

void PutInt(std::string& bytes, size_t offset, int64_t value, int size) {
    if (bytes.size() < offset + size) bytes.resize(offset + size, '\0');
    // Unsigned, so the shifts are plain and -1 in 4 bytes comes out as four 0xFF bytes.
    const auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Write(const Index& index, Layout* layout) {
    Layout at;
    std::string bytes(kHeaderSize, '\0');
    bytes[0] = 'L';
    bytes[1] = 'S';
    PutText(bytes, kWebAddressAt, index.webAddress, kBaseAddressAt - kWebAddressAt);
    PutText(bytes, kBaseAddressAt, index.baseAddress, kHeaderSize - kBaseAddressAt);

    at.prefixes = PutList(bytes, index.prefixes);
    at.suffixes = PutList(bytes, index.suffixes);
    at.titles = static_cast<int32_t>(bytes.size());
    for (const std::string& title : index.titles) {
        at.titleAt.push_back(static_cast<int32_t>(bytes.size()));
        PutCounted(bytes, title);
    }
    at.singers = PutList(bytes, index.singers);
    at.records = static_cast<int32_t>(bytes.size());
    for (const Record& r : index.records) {
        const size_t offset = bytes.size();
        // A title index outside the list is stored as offset -1, so a test can write a record
        // without a title.
        const bool known = r.title >= 0 && static_cast<size_t>(r.title) < at.titleAt.size();
        PutInt(bytes, offset, known ? at.titleAt[r.title] : -1, 4);
        PutInt(bytes, offset + 4, r.singer, 2);
        PutInt(bytes, offset + 6, r.suffix, 1);
        PutInt(bytes, offset + 7, 0, 1);
        PutInt(bytes, offset + 8, r.prefix, 2);
        PutInt(bytes, offset + 10, 0, 2);
    }
    at.table = static_cast<int32_t>(bytes.size());
    // Record 2, for example, lies at at.records + 24.
    for (size_t i = 0; i < index.records.size(); ++i)
        PutInt(bytes, bytes.size(), at.records + 12 * static_cast<int64_t>(i), 4);

    PutInt(bytes, kRecordCountAt, static_cast<int64_t>(index.records.size()), 4);
    PutInt(bytes, kPrefixListAt, at.prefixes, 4);
    PutInt(bytes, kSuffixListAt, at.suffixes, 4);
    PutInt(bytes, kSingerListAt, at.singers, 4);
    PutInt(bytes, kPrefixCountAt, static_cast<int64_t>(index.prefixes.size()), 2);
    PutInt(bytes, kSuffixCountAt, static_cast<int64_t>(index.suffixes.size()), 2);
    PutInt(bytes, kSingerCountAt, static_cast<int64_t>(index.singers.size()), 2);
    PutInt(bytes, kRecordTableAt, at.table, 4);
    if (layout) *layout = std::move(at);
    return bytes;
}

}  // namespace listindex
