#include "engine/online/list_index.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "engine/base/byte_buffer.h"
#include "engine/online/online_state_internal.h"
#include "platform/win/codepage.h"
#include "platform/win/diagnostics.h"

namespace {

// Where the header keeps what the loader reads.
constexpr int kRecordCountAt = 8;
constexpr int kPrefixListAt = 16;
constexpr int kSuffixListAt = 20;
constexpr int kSingerListAt = 24;
constexpr int kPrefixCountAt = 32;
constexpr int kSuffixCountAt = 34;
constexpr int kSingerCountAt = 36;
constexpr int kRecordTableAt = 40;
constexpr int kWebAddressAt = 56;
constexpr int kWebAddressSize = 128;
constexpr int kBaseAddressAt = 184;
constexpr int kBaseAddressSize = 256;

// The file's bytes, read little-endian; a read that would pass either end gives nothing.
class IndexBytes {
  public:
    explicit IndexBytes(std::string_view bytes) : bytes_(bytes) {}

    std::optional<int32_t> Int32(int64_t at) const {
        auto v = Unsigned(at, 4);
        if (!v) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(*v));
    }
    std::optional<int16_t> Int16(int64_t at) const {
        auto v = Unsigned(at, 2);
        if (!v) return std::nullopt;
        return static_cast<int16_t>(static_cast<uint16_t>(*v));
    }
    std::optional<uint8_t> Byte(int64_t at) const {
        auto v = Unsigned(at, 1);
        if (!v) return std::nullopt;
        return static_cast<uint8_t>(*v);
    }
    // The length-prefixed string at at.
    std::optional<std::string_view> Counted(int64_t at) const {
        auto length = Byte(at);
        if (!length || !Inside(at + 1, *length)) return std::nullopt;
        return bytes_.substr(static_cast<size_t>(at + 1), *length);
    }
    // The zero-terminated text in the size bytes at at (all of them without a zero).
    std::string_view Terminated(int64_t at, int size) const {
        if (!Inside(at, size)) return {};
        std::string_view field = bytes_.substr(static_cast<size_t>(at), static_cast<size_t>(size));
        return field.substr(0, field.find('\0'));
    }

  private:
    bool Inside(int64_t at, int64_t n) const {
        return at >= 0 && n >= 0 && at <= static_cast<int64_t>(bytes_.size()) - n;
    }
    std::optional<uint32_t> Unsigned(int64_t at, int n) const {
        if (!Inside(at, n)) return std::nullopt;
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes_[static_cast<size_t>(at + i)]);
        return v;
    }

    std::string_view bytes_;
};

// count length-prefixed strings one after another from at; fewer when one would pass the
// end of the file.
std::vector<std::string> ReadList(const IndexBytes& file, int64_t at, int count) {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) {
        auto text = file.Counted(at);
        if (!text) break;
        list.push_back(win::ToUtf8(*text));
        at += 1 + static_cast<int64_t>(text->size());
    }
    return list;
}

// Entry index of list, or nullptr when there is none.
const std::string* Entry(const std::vector<std::string>& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[index] : nullptr;
}

void WriteLine(const char* format, auto... values) {
    char line[1024];
    snprintf(line, sizeof line, format, values...);
    win::WriteDiagnosticLine(line);
}

}  // namespace

int ReadLyricListIndex(std::string_view bytes, std::vector<std::string>& titles,
                       std::vector<std::string>& paths, std::string& base) {
    if (bytes.size() < 2 || bytes.substr(0, 2) != "LS") return -1;
    if (bytes.size() < static_cast<size_t>(kLyricListIndexHeaderSize)) {
        WriteLine("%s: %d bytes, shorter than the %d-byte header of a lyric list index",
                  kLyricListIndexFile, static_cast<int>(bytes.size()), kLyricListIndexHeaderSize);
        return -1;
    }
    const IndexBytes file(bytes);
    // The header lies inside the file, so its fields read without fail.
    const int32_t records = file.Int32(kRecordCountAt).value_or(0);
    const int32_t prefixAt = file.Int32(kPrefixListAt).value_or(0);
    const int32_t suffixAt = file.Int32(kSuffixListAt).value_or(0);
    const int32_t singerAt = file.Int32(kSingerListAt).value_or(0);
    const int16_t prefixCount = file.Int16(kPrefixCountAt).value_or(0);
    const int16_t suffixCount = file.Int16(kSuffixCountAt).value_or(0);
    const int16_t singerCount = file.Int16(kSingerCountAt).value_or(0);
    const int32_t tableAt = file.Int32(kRecordTableAt).value_or(0);
    const std::string web = win::ToUtf8(file.Terminated(kWebAddressAt, kWebAddressSize));
    base = win::ToUtf8(file.Terminated(kBaseAddressAt, kBaseAddressSize));

    WriteLine("Total count is %d ", static_cast<int>(bytes.size()));
    WriteLine("总共歌词数量 = %d", records);
    WriteLine("WebAddress  is %s ", web.c_str());
    WriteLine("下载基地址 is %s ", base.c_str());
    WriteLine("End titles offset=%d , %08x", singerAt, static_cast<uint32_t>(singerAt));
    WriteLine("歌手总数： %d", singerCount);

    const std::vector<std::string> singers = ReadList(file, singerAt, singerCount);
    const std::vector<std::string> prefixes = ReadList(file, prefixAt, prefixCount);
    for (const std::string& prefix : prefixes) win::WriteDiagnosticLine(prefix);
    const std::vector<std::string> suffixes = ReadList(file, suffixAt, suffixCount);
    for (const std::string& suffix : suffixes) win::WriteDiagnosticLine(suffix);

    int skipped = 0;
    // The table's entries lie one after another, so the first outside the file ends it;
    // that bounds the loop by the file's size whatever the count says.
    for (int64_t i = 0; i < records; ++i) {
        const auto entry = file.Int32(tableAt + 4 * i);
        if (!entry) break;
        const int64_t recordAt = *entry;  // wide, so the field offsets cannot overflow
        const auto titleAt = file.Int32(recordAt);
        const auto singer = file.Int16(recordAt + 4);
        const auto suffix = file.Byte(recordAt + 6);
        const auto prefix = file.Int16(recordAt + 8);
        const auto title = titleAt ? file.Counted(*titleAt) : std::nullopt;
        const std::string* singerText = singer ? Entry(singers, *singer) : nullptr;
        const std::string* suffixText = suffix ? Entry(suffixes, *suffix) : nullptr;
        const std::string* prefixText = prefix ? Entry(prefixes, *prefix) : nullptr;
        if (!title || !singerText || !suffixText || !prefixText) {
            ++skipped;
            continue;
        }
        std::string text = *singerText + " - " + win::ToUtf8(*title);
        std::string path = *prefixText + text + *suffixText;
        win::WriteDiagnosticLine(base + path);
        titles.push_back(std::move(text));
        paths.push_back(std::move(path));
    }
    if (skipped > 0) {
        WriteLine("%s: %d records point outside the file or its lists and were skipped",
                  kLyricListIndexFile, skipped);
    }
    return static_cast<int>(titles.size());
}

int LoadLyricListIndex(const char* path, std::vector<std::string>& titles,
                       std::vector<std::string>& paths, std::string& base) {
    // Few installs have an index, so a missing one is no problem worth a diagnostic line.
    std::error_code ec;
    if (!path || !std::filesystem::exists(path, ec)) return -1;
    ByteBuffer file;
    if (file.LoadFromFile(path, 0, 0) <= 0) return -1;
    return ReadLyricListIndex(std::string_view(file.Data(), static_cast<size_t>(file.Size())),
                              titles, paths, base);
}

int ReloadLyricListIndex(const char* path) {
    OnlineState& s = online::Writable();
    s = OnlineState{};
    try {
        return LoadLyricListIndex(path, s.listTitles, s.listPaths, s.listBase);
    } catch (const std::bad_alloc&) {
        // An index too large for memory loads nothing rather than half.
        s = OnlineState{};
        win::WriteDiagnosticLine(std::string(kLyricListIndexFile) + ": out of memory");
        return -1;
    }
}
