/*
 * Carries out the tag edits, pattern renames, info file runs and singer list reads and appends,
 * with no window of its own: the tag functions send their messages through the caller's Report. An
 * edit begins in RecordOrBlank, which gives record 1 or appends a blank one to the file, then
 * changes fields in memory and ends in WriteRecord. That order matters, because WriteRecord only
 * replaces a record that can already be read. Renaming uses the record just to build the new name.
 * Nothing is remembered between calls, so each one works from the file as it is then.
 */
#include "tagfix/tag_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/win/codepage.h"
#include "platform/win/files.h"

namespace tagfix {
namespace {

constexpr const char* kProgram = "TagMend";
constexpr const char* kReadOnlyFailed = "修改只读属性出错！";
constexpr size_t kInfoColumns = 5;
constexpr size_t kInfoColumnBytes = 99;
constexpr size_t kSingerLineBytes = 79;
constexpr size_t kSingerBytes = 30;
// Text files a person keeps; anything larger is no info file or singer list.
constexpr size_t kMaxTextFile = 16 << 20;

// Replaces only the first %s and never scans the inserted value, so percent signs in a path or
// info line stay plain text: "Open %s Error!" with "a%s.txt" gives "Open a%s.txt Error!".
std::string Format(const char* format, const std::string& value) {
    std::string text = format;
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of UTF-8 text can be where char is signed.
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Never returns an empty string: "a.txt" gives ".", "/a.txt" gives "/" and "x/a.txt" gives "x".
// RunInfoFile relies on this when it looks at the first character.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CanOpenForUpdate(const std::string& path) {
    std::string why;
    return static_cast<bool>(win::OpenRegularFileForUpdate(path, why));
}

// A failure here is reported but does not stop the caller, which goes on to its own append or
// write and takes the result from that.
void ClearReadOnlyIfAsked(const std::string& path, const WriteOptions& options,
                          const Report& report, const char* message) {
    if (options.clearReadOnly && !GiveOwnerWrite(path)) report(message, "Error");
}

// An absent value leaves the field alone, while a present but empty one is still written over it,
// so a batch edit can blank a field.
void SetIfGiven(TagRecord& record, int field, const std::optional<std::string>& text) {
    if (text) SetTagFieldSpacePadded(record, field, *text);
}

}  // namespace

std::string Trim(std::string_view text) {
    constexpr const char* kSpace = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

// A failed write gives two messages, the general one and then failText with the path; a file that
// could not be opened gives only the second, and success gives none.
void ReportWriteOutcome(WriteOutcome outcome, const std::string& path, const char* failText,
                        const Report& report) {
    if (outcome == WriteOutcome::kWriteFailed) report("WriteMp3Tag False!", "error");
    if (outcome != WriteOutcome::kWritten) report(failText, path);
}

bool AcceptSongFile(const std::string& path, const Report& report) {
    if (IsMp3Path(path)) return true;
    report(path + "\n\nis not an MP3 file: only MP3 files are given a tag record.", kProgram);
    return false;
}

bool GiveOwnerWrite(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_mode & S_IWUSR) return true;
    // Adds the owner's write bit and keeps the other permissions, so 0444 becomes 0644. The mask
    // drops the file type bits that st_mode also holds.
    return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

// Can change the file as well as read it: when record 1 can't be read, a blank one is appended on
// disk, so that a later WriteRecord has a record to replace. An empty result means either a path
// that is not an MP3, already reported by AcceptSongFile, or a failed append, which is left for
// the caller to report.
std::optional<TagRecord> RecordOrBlank(const std::string& path, const WriteOptions& options,
                                       const Report& report, const char* readOnlyMessage) {
    if (!AcceptSongFile(path, report)) return std::nullopt;
    TagRecord record;
    if (ReadTagRecord(path, 1, record)) return record;
    ClearReadOnlyIfAsked(path, options, report, readOnlyMessage);
    if (!AppendBlankRecord(path)) return std::nullopt;
    return BlankTagRecord();
}

WriteOutcome WriteRecord(const std::string& path, int k, const TagRecord& record,
                         const WriteOptions& options, const Report& report,
                         const char* readOnlyMessage) {
    if (!IsMp3Path(path)) return WriteOutcome::kNotOpened;
    ClearReadOnlyIfAsked(path, options, report, readOnlyMessage);
    TagRecord old;
    // The old record is read before anything is written, both to prove that record k is there and
    // to have its bytes ready for putting back.
    if (!CanOpenForUpdate(path) || !ReadTagRecord(path, k, old)) return WriteOutcome::kNotOpened;
    if (WriteTagRecord(path, k, record)) return WriteOutcome::kWritten;
    // The record is written in one write; should part of it have landed, the old
    // bytes go back so a failure leaves the file as it was.
    TagRecord now;
    // Nothing is put back when the record still reads the same. The result of the restoring write
    // is dropped because the outcome is a failure either way.
    if (ReadTagRecord(path, k, now) && now != old) static_cast<void>(WriteTagRecord(path, k, old));
    return WriteOutcome::kWriteFailed;
}

// Cuts the last four bytes without looking at them, so "/m/song.mp3" gives "song", and a name of
// four bytes or fewer gives an empty title.
std::string TitleFromFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

bool ApplyBatchEdit(const std::string& path, const BatchEdit& edit, const WriteOptions& options,
                    const Report& report) {
    std::optional<TagRecord> record = RecordOrBlank(path, options, report, kReadOnlyFailed);
    if (!record) {
        // The other cause, a path that is not an MP3, has already been reported, so this check
        // keeps the user from getting two messages for it.
        if (IsMp3Path(path)) report("Can't Read or CReate ID3 TAG Information!", path);
        return false;
    }
    // The file name wins over a title given in the edit. Fields the edit does not give keep what
    // the record held.
    if (edit.titleFromFileName) {
        SetTagFieldSpacePadded(*record, kTagTitle, TitleFromFileName(path));
    } else {
        SetIfGiven(*record, kTagTitle, edit.title);
    }
    SetIfGiven(*record, kTagArtist, edit.artist);
    SetIfGiven(*record, kTagAlbum, edit.album);
    SetIfGiven(*record, kTagYear, edit.year);
    SetIfGiven(*record, kTagComment, edit.comment);
    // Batch writes always replace record 1, the one every reader uses, whichever
    // record the dialog last showed and whether or not the title comes from the name.
    WriteOutcome outcome = WriteRecord(path, 1, *record, options, report, kReadOnlyFailed);
    ReportWriteOutcome(outcome, path, "Write New Mp3 Info to File Fail!", report);
    return outcome == WriteOutcome::kWritten;
}

// Walks the pattern once, putting in field text for each token and copying other bytes as they
// are. Inserted text is not searched for tokens again. With artist "A/B" and title "C",
// "%歌手%-%歌名%" becomes "A_B-C.mp3".
std::string NameFromPattern(std::string_view pattern, const TagRecord& record) {
    static const std::pair<const char*, int> kFields[] = {
        {"%歌手%", kTagArtist}, {"%歌名%", kTagTitle}, {"%专集%", kTagAlbum}};
    std::string name;
    for (size_t i = 0; i < pattern.size();) {
        bool replaced = false;
        for (const auto& [token, field] : kFields) {
            if (pattern.substr(i).starts_with(token)) {
                name += GetTagField(record, field);
                i += strlen(token);
                replaced = true;
                break;
            }
        }
        if (!replaced) name += pattern[i++];
    }
    name += ".mp3";
    // A name built from tag text must not lead out of the file's folder.
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name;
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string& why) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only these two errors mean that the flag or the call is unsupported; any other is a real
    // failure, and trying the link would not help.
    if (errno != EINVAL && errno != ENOSYS) {
        why = errno == EEXIST ? "已有同名文件" : strerror(errno);
        return false;
    }
    // A file system without the no-replace rename: a new link fails on an existing name.
    if (link(from.c_str(), to.c_str()) != 0) {
        why = errno == EEXIST ? "已有同名文件" : strerror(errno);
        return false;
    }
    // Between link and unlink the file has both names. If the old one can't be removed, the new
    // one is taken away again, so a failure leaves the song under its old name.
    if (unlink(from.c_str()) != 0) {
        why = strerror(errno);
        unlink(to.c_str());
        return false;
    }
    return true;
}

// Returns the path the song has afterwards, which is the old one when there was nothing to rename.
// For a path without a slash, rfind gives npos and adding 1 wraps to 0, so the folder part is
// empty and the new name stays relative.
std::optional<std::string> RenameByPattern(const std::string& path, std::string_view pattern,
                                           const WriteOptions& options, const Report& report) {
    std::optional<TagRecord> record = RecordOrBlank(path, options, report, kReadOnlyFailed);
    if (!record) {
        if (IsMp3Path(path)) report("Can't Read or CReate ID3 TAG Information!", path);
        return std::nullopt;
    }
    // Without a title the file keeps its name, and this counts as success. A file that just
    // received a blank record ends here.
    if (GetTagField(*record, kTagTitle).empty()) return path;
    // The new name goes where the old one is, as the old path spells that folder.
    const std::string target =
        path.substr(0, path.rfind('/') + 1) + NameFromPattern(pattern, *record);
    // Must come before the rename, which refuses an existing name and would report the song as
    // colliding with itself.
    if (target == path) return path;
    std::string why;
    if (!RenameNoReplace(path, target, why)) {
        report("不能把文件\n" + path + "\n改名为\n" + target + "\n" + why, "更新文件名失败！");
        return std::nullopt;
    }
    return target;
}

// Text without a link mark is only trimmed, so a plain path keeps its folders. A link is cut to
// its last part: href="songs/a.mp3"> loses the closing quote and bracket, then everything up to
// the last slash, leaving a.mp3. With no slash the cut falls at the last remaining quote, and with
// neither there is no result.
std::optional<std::string> ReduceLinkToFileName(std::string_view column) {
    std::string text = Trim(column);
    const std::string lower = Lower(text);
    bool link = false;
    for (const char* mark : {"http://", "https://", "ftp://", "href="}) {
        link = link || lower.find(mark) != std::string::npos;
    }
    if (link) {
        size_t end = text.find_last_not_of("\"> ");
        text.resize(end == std::string::npos ? 0 : end + 1);
        size_t cut = text.rfind('/');
        if (cut == std::string::npos) cut = text.rfind('"');
        if (cut == std::string::npos) return std::nullopt;
        text = Trim(text.substr(cut + 1));
    }
    if (text.empty()) return std::nullopt;
    return text;
}

// Gives one to five columns, even for an empty line, so callers may use column 0 unchecked. Quotes
// have no meaning: each comma splits, "a.mp3,,X" gives an empty middle column, and text after the
// fifth column is dropped.
std::vector<std::string> SplitInfoLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::vector<std::string> columns;
    while (columns.size() < kInfoColumns) {
        size_t comma = line.find(',');
        std::string_view column = line.substr(0, comma);
        // The cut comes before the trim, so leading spaces count towards the byte limit.
        columns.push_back(Trim(column.substr(0, win::Utf8PrefixLength(column, kInfoColumnBytes))));
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    return columns;
}

// A bad row is reported and skipped while the rest still run, and rows already written stay
// written. The result is true only if no row failed; the written callback runs once for each row
// whose record was replaced.
bool RunInfoFile(const std::string& infoPath, const WriteOptions& options, const Report& report,
                 const std::function<void(const std::string&)>& written) {
    std::string why;
    std::optional<std::string> text = win::ReadRegularFile(infoPath, kMaxTextFile, why);
    if (!text) {
        report(Format("Open %s Error!", infoPath), kProgram);
        return false;
    }
    std::string base = FolderOf(infoPath);
    if (base.front() != '/') base = win::CurrentDirectory() + "/" + base;

    // These views point into text, which must stay alive and unchanged until the last row is done.
    std::vector<std::string_view> lines;
    for (std::string_view rest = *text; !rest.empty();) {
        size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // Which column holds which field; column 0 is always the file.
    int fieldOfColumn[kInfoColumns] = {-1, -1, -1, -1, -1};
    bool named = false;
    if (!lines.empty()) {
        std::vector<std::string> header = SplitInfoLine(lines.front());
        static const std::pair<const char*, int> kNames[] = {{"name", kTagTitle},
                                                             {"artist", kTagArtist},
                                                             {"memo", kTagComment},
                                                             {"type", kTagAlbum}};
        // Headings may come in any order and any letter case: "file,Artist,name" maps column 1 to
        // the artist and column 2 to the title. An unknown heading leaves its column at -1, so its
        // cells are ignored, and the heading of column 0 is not checked.
        for (size_t c = 1; c < header.size(); ++c) {
            for (const auto& [name, field] : kNames) {
                if (Lower(header[c]) == name) {
                    fieldOfColumn[c] = field;
                    named = true;
                }
            }
        }
    }
    if (!named) {
        report("Error File first line format must be:\nfile [,name] [,artist] [,memo] [,type]\n",
               kProgram);
        return false;
    }

    bool allDone = true;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty()) continue;
        std::vector<std::string> columns = SplitInfoLine(line);
        std::optional<std::string> name = ReduceLinkToFileName(columns[0]);
        if (!name) {
            report(Format(" InfoFile: %s Phrase address ERR !", line), kProgram);
            allDone = false;
            continue;
        }
        // Reading the first character needs a non-empty name, which ReduceLinkToFileName ensures.
        // Names with a drive letter or a leading slash or backslash are used as they are; others
        // are taken from the info file's folder, not the current one.
        const bool absolute = (name->size() > 1 && (*name)[1] == ':') || name->front() == '/' ||
                              name->front() == '\\';
        const std::string path = absolute ? *name : base + "/" + *name;
        if (!IsRegularFile(path)) {
            report(Format(" InfoFile: %s Not Exist !", line), kProgram);
            allDone = false;
            continue;
        }
        std::optional<TagRecord> record = RecordOrBlank(path, options, report, kReadOnlyFailed);
        if (!record) {
            allDone = false;
            continue;
        }
        for (size_t c = 1; c < columns.size(); ++c) {
            // An empty cell keeps the song's present value, so an info file can set fields but not
            // clear them.
            if (fieldOfColumn[c] >= 0 && !columns[c].empty()) {
                SetTagFieldSpacePadded(*record, fieldOfColumn[c], columns[c]);
            }
        }
        WriteOutcome outcome = WriteRecord(path, 1, *record, options, report, kReadOnlyFailed);
        if (outcome != WriteOutcome::kWritten) {
            if (outcome == WriteOutcome::kWriteFailed) report("WriteMp3Tag False!", "error");
            report(Format("MP3 Write ERROR AT:\n%s", line), kProgram);
            allDone = false;
            continue;
        }
        written(path);
    }
    return allDone;
}

// No result means the file could not be read; an empty file gives an empty list instead. File
// order is kept, and of names differing only in letter case the first spelling stays.
std::optional<std::vector<std::string>> ReadSingerList(const std::string& path) {
    std::string why;
    std::optional<std::string> text = win::ReadRegularFile(path, kMaxTextFile, why);
    if (!text) return std::nullopt;
    std::vector<std::string> singers;
    for (std::string_view rest = *text; !rest.empty();) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        line = line.substr(0, win::Utf8PrefixLength(line, kSingerLineBytes));
        std::string name = Trim(line.substr(0, win::Utf8PrefixLength(line, kSingerBytes)));
        if (!name.empty() && !ListsSinger(singers, name)) singers.push_back(name);
    }
    return singers;
}

bool ListsSinger(const std::vector<std::string>& singers, std::string_view name) {
    // strcasecmp needs a terminating zero, which a string_view does not promise, hence the copy.
    const std::string wanted(name);
    return std::any_of(singers.begin(), singers.end(), [&](const std::string& singer) {
        return strcasecmp(singer.c_str(), wanted.c_str()) == 0;
    });
}

// Does not look for the name in the list first, so a repeated name does reach the file and is
// dropped only by ReadSingerList. A folder that can't be made is not reported by itself; the
// append's result decides.
bool AppendSinger(const std::string& path, std::string_view name) {
    // The settings folder is made by the first thing written into it.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string why;
    return win::AppendToFile(path, std::string(name) + "\n", why);
}

}  // namespace tagfix
