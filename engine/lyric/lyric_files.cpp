/*
 * Carries lyric text between files, packs, downloads and the current lyric state. A candidate is
 * read into a byte buffer, from disk or through a registered pack reader, and parsed into the
 * state's document. Downloads arrive in a buffer and are saved under names stripped of path
 * separators. The offset is stored by rebuilding the file from the kept text, so lyricText and
 * lyricPath must describe the same file.
 */
#include "engine/lyric/lyric_files.h"

#include <cstdio>
#include <optional>

#include "engine/lyric/lyric_state_internal.h"
#include "platform/win/files.h"

namespace {
PackEntryReader gZipReader = nullptr;
PackEntryReader gRarReader = nullptr;

constexpr int kMinDownloadedLyric = 100;
// Larger files are not lyrics; reading one whole would take minutes and gigabytes.
constexpr size_t kMaxLyricFileBytes = size_t{16} << 20;

std::string DownloadPath(const std::string& downloadDir, const std::string& fileName) {
    return downloadDir + "/" + fileName;
}

std::string LyricFileName(const char* artist, const char* title) {
    return SafeFileNamePart(artist) + " - " + SafeFileNamePart(title) + ".lrc";
}
}  // namespace

void SetPackEntryReaders(PackEntryReader zip, PackEntryReader rar) {
    gZipReader = zip;
    gRarReader = rar;
}

std::string SafeFileNamePart(std::string_view part) {
    std::string out(part);
    // Separators would place the file outside the download folder.
    for (char& c : out) {
        // The cast keeps the bytes of UTF-8 names, negative where char is signed, from counting as
        // control characters. "AC/DC" becomes "AC_DC".
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    // Alone, these two name a folder, not a file.
    if (out == "." || out == "..") out = "_";
    return out;
}

bool ReadLyricFile(const std::string& path, ByteBuffer& out) {
    std::string why;
    std::optional<std::string> bytes = win::ReadRegularFile(path, kMaxLyricFileBytes, why);
    if (bytes && bytes->empty()) why = win::kEmptyFile;
    if (!bytes || bytes->empty()) {
        win::ReportFileProblem(path.c_str(), why);
        out.SetLength(0);
        return false;
    }
    // The size fits an int because the read is capped at 16 MiB.
    return out.Assign(bytes->data(), static_cast<int>(bytes->size())) >= 0;
}

int LoadCandidate(const CandidateList& candidates, int index) {
    // An odd string at the end forms no pair and is ignored.
    int pairs = static_cast<int>(candidates.size() / 2);
    if (pairs == 0) return -1;
    if (index >= pairs) index = pairs - 1;
    if (index < 0) index = 0;
    const std::string& kind = candidates[2 * index];
    const std::string& name = candidates[2 * index + 1];
    LyricState& s = lyric::Writable();
    ByteBuffer buffer;
    switch (kind.empty() ? '\0' : kind[0]) {
        case '0':
            // A failed read leaves the buffer empty; parsing it still wipes the previous song's
            // lines.
            ReadLyricFile(name, buffer);
            ParseLrc(s.doc, buffer.Data(), buffer.Size());
            if (s.doc.loaded) {
                s.lyricText.assign(buffer.Data(), static_cast<size_t>(buffer.Size()));
                s.lyricPath = name;
            }
            break;
        case 'z':
        case 'r': {
            PackEntryReader reader = kind[0] == 'z' ? gZipReader : gRarReader;
            // Drops the three-character kind: "z00D:/a.zip" opens "D:/a.zip".
            if (reader && reader(kind.substr(3), name, buffer)) {
                ParseLrc(s.doc, buffer.Data(), buffer.Size());
            }
            break;
        }
        default:
            break;
    }
    // The index comes back even when nothing was loaded; doc.loaded tells the difference.
    return index;
}

int LoadDownloadedLyric(ByteBuffer& buffer, const std::string& downloadDir, const char* artist,
                        const char* title) {
    if (buffer.Size() < kMinDownloadedLyric) return 0;
    LyricState& s = lyric::Writable();
    ParseLrc(s.doc, buffer.Data(), buffer.Size());
    // 1 can't be mistaken for a size, since sizes returned here are at least 100.
    if (!s.doc.loaded) return 1;
    std::string path = DownloadPath(downloadDir, LyricFileName(artist, title));
    buffer.SaveToFile(path.c_str(), 0, 0);
    return buffer.Size();
}

int StoreDownloadedLyric(ByteBuffer& lyric, const std::string& downloadDir, const char* sourceName,
                         const char* artist, const char* title) {
    if (lyric.Size() == 0) return 0;
    std::string fileName;
    if (artist && title) {
        fileName = LyricFileName(artist, title);
    } else {
        std::string_view source = sourceName ? sourceName : "";
        size_t slash = source.size() > 1 ? source.find_last_of('/') : std::string_view::npos;
        // A slash in front only is no folder: "a/b.lrc" gives "b.lrc", but "/b.lrc" gives
        // "_b.lrc".
        if (slash == 0) slash = std::string_view::npos;
        fileName =
            SafeFileNamePart(slash == std::string_view::npos ? source : source.substr(slash + 1));
    }
    std::string path = DownloadPath(downloadDir, fileName);
    lyric.SaveToFile(path.c_str(), 0, 0);
    LyricState& s = lyric::Writable();
    s.lyricPath = path;
    s.lyricText.assign(lyric.Data(), static_cast<size_t>(lyric.Size()));
    return lyric.Size();
}

// lyricText itself never gains the tag, so repeated calls replace it rather than pile tags up. An
// offset tag already in the text may stay, because the parser lets the later one win.
int WriteOffsetBack() {
    const LyricState& s = lyric::State();
    ByteBuffer out;
    out.Assign(s.lyricText.data(), static_cast<int>(s.lyricText.size()));
    // The longest tag, with offset -2147483648, takes 22 bytes and its terminator.
    char tag[32];
    snprintf(tag, sizeof tag, "\r\n[offset:%d]", s.doc.offsetMs);
    out.AppendText(tag);
    return out.SaveToFile(s.lyricPath.c_str(), 0, 0);
}
