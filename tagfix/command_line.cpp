/*
 * Turns an argument list into one CommandLine and runs the modes that need no window.
 * ParseCommandLine collects options and files in one pass and checks only afterwards that they fit
 * together, so their order is mostly free. RunWithoutDialog then passes the result to the tag
 * operations with ToStandardError as their reporter, which keeps results on standard output and
 * messages on standard error. In --set and --rename a failed file changes the exit code to
 * kExitFailed but does not stop the files after it.
 */
#include "tagfix/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tagfix/tag_fixer_dialog.h"

namespace tagfix {
namespace {

// Holds literal % signs from the pattern names, so it has to be printed as plain text and not as a
// printf format.
constexpr const char* kUsage =
    "usage: tagmend [FILE.mp3]\n"
    "       tagmend --show FILE [--record K]\n"
    "       tagmend --set [title=T] [artist=A] [album=L] [year=Y] [comment=C]\n"
    "               [--title-from-name] FILES...\n"
    "       tagmend --rename PATTERN FILES...\n"
    "       tagmend --info INFOFILE\n"
    "       tagmend --singers\n"
    "       tagmend --snapshot PICTURE.png [FILE.mp3]\n"
    "options for every mode:\n"
    "  --clear-read-only   give a read-only file its owner's write permission first\n"
    "Without options tagmend opens its dialog, with FILE selected when one is given.\n"
    "PATTERN holds %歌手% (artist), %歌名% (title) and %专集% (album).\n";

void ToStandardError(const std::string& text, const std::string& caption) {
    fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool StartsMode(const std::string& arg) {
    return arg == "--show" || arg == "--set" || arg == "--rename" || arg == "--info" ||
           arg == "--singers" || arg == "--snapshot" || arg == "--help";
}

// "key=value" for one of the five fields of --set.
bool TakeField(const std::string& arg, BatchEdit& edit) {
    // Splits at the first '=', so "title=a=b" sets the title to "a=b". "title=" sets an empty
    // string, which differs from leaving the field unset. A path such as "music/x=1.mp3" gives the
    // key "music/x", matches no field and is left for the file list.
    const size_t equals = arg.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = arg.substr(0, equals);
    std::string value = arg.substr(equals + 1);
    std::optional<std::string>* field = key == "title"     ? &edit.title
                                        : key == "artist"  ? &edit.artist
                                        : key == "album"   ? &edit.album
                                        : key == "year"    ? &edit.year
                                        : key == "comment" ? &edit.comment
                                                           : nullptr;
    if (!field) return false;
    *field = std::move(value);
    return true;
}

int Show(const CommandLine& line) {
    const std::string& path = line.files.front();
    TagRecord record;
    bool have = AcceptSongFile(path, ToStandardError) && ReadTagRecord(path, line.record, record);
    // As selecting the file in the dialog does, a file without a record is given one.
    if (!have && line.record == 1 && IsMp3Path(path)) {
        // Only record 1 can be supplied this way; asking for a missing record 2 ends in the
        // failure below.
        std::optional<TagRecord> blank =
            RecordOrBlank(path, line.options, ToStandardError, "修改只读属性出错！");
        have = blank.has_value();
        if (blank) record = *blank;
    }
    if (!have) {
        if (IsMp3Path(path)) ToStandardError("GetMp3Info Fails!", path);
        return kExitFailed;
    }
    // The genre is the record's last byte. The cast keeps it in 0 to 255; a signed char holding
    // 0xFF would print as -1.
    printf(
        "file: %s\nrecord: %d of %d\ntitle: %s\nartist: %s\nalbum: %s\nyear: %s\n"
        "comment: %s\ngenre: %d\n",
        path.c_str(), line.record, CountStackedRecords(path),
        GetTagField(record, kTagTitle).c_str(), GetTagField(record, kTagArtist).c_str(),
        GetTagField(record, kTagAlbum).c_str(), GetTagField(record, kTagYear).c_str(),
        GetTagField(record, kTagComment).c_str(),
        static_cast<unsigned char>(record[kTagRecordSize - 1]));
    return kExitDone;
}

int Rename(const CommandLine& line) {
    const std::string pattern = Trim(line.pattern);
    if (pattern.empty()) {
        ToStandardError("请输入文件名的格式(当前只支持三项)\n\n%歌手%_%歌名%_%专集%", "TagMend");
        return kExitFailed;
    }
    int exit = kExitDone;
    for (const std::string& path : line.files) {
        // No value means failure, and a value equal to the old path means nothing changed, so only
        // a real change is printed.
        std::optional<std::string> renamed =
            RenameByPattern(path, pattern, line.options, ToStandardError);
        if (!renamed) {
            exit = kExitFailed;
        } else if (*renamed != path) {
            printf("%s -> %s\n", path.c_str(), renamed->c_str());
        }
    }
    return exit;
}

int Singers(const std::string& settingsFolder) {
    // The song stays empty, so SingerListPath picks the list in the settings folder rather than
    // one in the current directory.
    TagFixerStart start;
    start.settingsFolder = settingsFolder;
    const std::string path = SingerListPath(start);
    std::error_code missing;
    // A list that does not exist counts as empty and is a success. With the error code argument a
    // failed check returns false instead of throwing.
    if (!std::filesystem::exists(path, missing)) return kExitDone;
    std::optional<std::vector<std::string>> singers = ReadSingerList(path);
    if (!singers) {
        ToStandardError("Can't Read Singer List From File: " + path + " !",
                        "打开歌手列表文件失败！");
        return kExitFailed;
    }
    for (const std::string& singer : *singers) printf("%s\n", singer.c_str());
    return kExitDone;
}

}  // namespace

void PrintUsage() {
    fputs(kUsage, stdout);
}

// Expects error to be empty on entry: text left in it makes the final check reject a valid line.
// On failure it returns no value and leaves the reason in error.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
    CommandLine line;
    bool modeGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The argument after an option that takes one.
        auto take = [&](std::string& into, const char* what) {
            // Steps i past the value, so the loop does not see it again. The value is taken
            // unexamined: in "--rename --set" the pattern is "--set".
            if (i + 1 >= args.size()) {
                error = arg + " needs " + what;
                return false;
            }
            into = args[++i];
            return true;
        };
        if (StartsMode(arg)) {
            // A second mode is refused even when it repeats the first; otherwise the last one
            // given would win silently.
            if (modeGiven) {
                error = "only one of --show, --set, --rename, --info, --singers and --snapshot";
                return std::nullopt;
            }
            modeGiven = true;
        }
        if (arg == "--help") {
            line.mode = Mode::kHelp;
        } else if (arg == "--show") {
            line.mode = Mode::kShow;
        } else if (arg == "--set") {
            line.mode = Mode::kSet;
            // The fields come first; the first argument that is none starts the files.
            while (i + 1 < args.size() && TakeField(args[i + 1], line.edit)) ++i;
        } else if (arg == "--rename") {
            line.mode = Mode::kRename;
            if (!take(line.pattern, "a pattern")) return std::nullopt;
        } else if (arg == "--info") {
            line.mode = Mode::kInfo;
            if (!take(line.infoFile, "an info file")) return std::nullopt;
        } else if (arg == "--singers") {
            line.mode = Mode::kSingers;
        } else if (arg == "--snapshot") {
            line.mode = Mode::kSnapshot;
            if (!take(line.snapshot, "a PNG file")) return std::nullopt;
        } else if (arg == "--record") {
            std::string k;
            if (!take(k, "a record number")) return std::nullopt;
            char* end = nullptr;
            const long number = strtol(k.c_str(), &end, 10);
            // Turns away an empty argument (end has not moved), trailing text as in "2x", and
            // numbers out of range. strtol clamps an overflowing number to the limits of long, so
            // the range test catches that too, and the cast to int below loses nothing.
            if (end == k.c_str() || *end || number < 1 || number > kMaxStackedRecords) {
                error = "--record needs a number from 1 to " + std::to_string(kMaxStackedRecords);
                return std::nullopt;
            }
            line.record = static_cast<int>(number);
        } else if (arg == "--title-from-name") {
            line.edit.titleFromFileName = true;
        } else if (arg == "--clear-read-only") {
            line.options.clearReadOnly = true;
        } else if (arg.size() > 1 && arg.starts_with("--")) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            // An argument with a single dash also lands here, so "-x.mp3" is a file name.
            line.files.push_back(arg);
        }
    }
    const size_t files = line.files.size();
    // These checks wait until all arguments are read, so "--record 2 --show a.mp3" works as well
    // as the other order.
    switch (line.mode) {
        case Mode::kShow:
            if (files != 1) error = "--show takes one file";
            break;
        case Mode::kSet:
        case Mode::kRename:
            if (files == 0) error = "no files given";
            break;
        case Mode::kInfo:
        case Mode::kSingers:
        case Mode::kHelp:
            if (files != 0) error = "unexpected argument " + line.files.front();
            break;
        case Mode::kDialog:
        case Mode::kSnapshot:
            if (files > 1) error = "the dialog takes at most one file";
            break;
    }
    // An explicit "--record 1" equals the default and passes in the other modes too. A later
    // failed check overwrites the message of an earlier one.
    if (line.record != 1 && line.mode != Mode::kShow) error = "--record goes with --show";
    if (line.edit.titleFromFileName && line.mode != Mode::kSet) {
        error = "--title-from-name goes with --set";
    }
    if (!error.empty()) return std::nullopt;
    return line;
}

int RunWithoutDialog(const CommandLine& line, const std::string& settingsFolder) {
    switch (line.mode) {
        case Mode::kShow:
            return Show(line);
        case Mode::kSet: {
            int exit = kExitDone;
            for (const std::string& path : line.files) {
                if (!ApplyBatchEdit(path, line.edit, line.options, ToStandardError)) {
                    exit = kExitFailed;
                }
            }
            return exit;
        }
        case Mode::kRename:
            return Rename(line);
        case Mode::kInfo:
            return RunInfoFile(line.infoFile, line.options, ToStandardError,
                               [](const std::string& path) { printf("%s\n", path.c_str()); })
                       ? kExitDone
                       : kExitFailed;
        case Mode::kSingers:
            return Singers(settingsFolder);
        default:
            // Help, dialog and snapshot end up here; main handles those three itself before it
            // would call this function.
            return kExitUsage;
    }
}

}  // namespace tagfix
