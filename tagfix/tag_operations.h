// What tagmend does to song files, shared by its dialog and its command line: each
// operation tells of a failure through a Report, as the dialog's message boxes do,
// and moves on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tag/tag_record.h"

namespace tagfix {

// A message box's text and caption; the command line writes them to standard error.
using Report = std::function<void(const std::string& text, const std::string& caption)>;

// Whether writes may first give the file's owner write permission (the dialog's
// "clear the read-only attribute").
struct WriteOptions {
    bool clearReadOnly = false;
};

// Only MP3 files are given a record; any other is refused with a message.
bool AcceptSongFile(const std::string& path, const Report& report);

// Gives the owner write permission; true when the file is writable afterwards.
bool GiveOwnerWrite(const std::string& path);

// Record 1 of the file, a blank one appended when it has none (after clearing the
// read-only attribute when asked; readOnlyMessage tells of that failing). nullopt
// when no record can be had, with nothing reported but the read-only failure.
std::optional<TagRecord> RecordOrBlank(const std::string& path, const WriteOptions& options,
                                       const Report& report, const char* readOnlyMessage);

enum class WriteOutcome { kWritten, kNotOpened, kWriteFailed };

// Writes record over record k (read-only rule as for RecordOrBlank). A write that
// fails puts the old block back when it was changed, so the file stays as it was.
WriteOutcome WriteRecord(const std::string& path, int k, const TagRecord& record,
                         const WriteOptions& options, const Report& report,
                         const char* readOnlyMessage);

// Reports a write that failed: "WriteMp3Tag False!" when the write itself failed,
// then failText captioned with the path.
void ReportWriteOutcome(WriteOutcome outcome, const std::string& path, const char* failText,
                        const Report& report);

// The fields a batch apply writes: those set, each space padded.
struct BatchEdit {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> year;
    std::optional<std::string> comment;
    bool titleFromFileName = false;
};

// The file's name without its folder and its last four characters.
std::string TitleFromFileName(const std::string& path);

// Rewrites record 1 of one file with the batch's fields; false after reporting.
bool ApplyBatchEdit(const std::string& path, const BatchEdit& edit, const WriteOptions& options,
                    const Report& report);

inline constexpr const char* kDefaultRenamePattern = "%歌手% - %歌名%";

// The pattern with the record's artist, title and album put in, then ".mp3"; path
// separators in the fields are replaced so the name stays one name.
std::string NameFromPattern(std::string_view pattern, const TagRecord& record);

// Renames from to to; never replaces an existing file. why says what failed.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string& why);

// Renames the file after record 1 in its own folder. The new path; the old one when
// the title is empty; nullopt after reporting a failure.
std::optional<std::string> RenameByPattern(const std::string& path, std::string_view pattern,
                                           const WriteOptions& options, const Report& report);

// A link column (an address or an HTML anchor) reduced to the file name it ends in;
// any other column trimmed. nullopt when nothing is left.
std::optional<std::string> ReduceLinkToFileName(std::string_view column);

// An info file's line cut at every comma into at most five columns of at most 99
// bytes, each trimmed.
std::vector<std::string> SplitInfoLine(std::string_view line);

// Applies every line of a batch info file; each file written is handed to written.
// True when every line succeeded.
bool RunInfoFile(const std::string& infoPath, const WriteOptions& options, const Report& report,
                 const std::function<void(const std::string&)>& written);

// The singer list file: each line cut at 30 bytes and trimmed, empty lines and names
// already listed (without regard to case) left out. nullopt when it can't be read.
std::optional<std::vector<std::string>> ReadSingerList(const std::string& path);
bool ListsSinger(const std::vector<std::string>& singers, std::string_view name);
bool AppendSinger(const std::string& path, std::string_view name);

std::string Trim(std::string_view text);

}  // namespace tagfix
