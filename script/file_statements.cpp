/*
 * Carries out the script statements that load, replace and append to files, and reports a file's
 * size and times. The three statements cut their operand in two and evaluate both parts through
 * ScriptHooks, and paths are matched without regard to case before the file is touched. Outcomes
 * reach the script as variables and console lines. A statement returns false only for an empty
 * operand, so a file that can't be read or written does not fail the line; GetFileInfo does return
 * false for one. Nothing is kept between calls.
 */
#include "script/file_statements.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "script/text.h"

namespace quill {

namespace {

// Cuts "A B" at the first blank and evaluates both parts; nullopt when there is
// no blank or either part comes out empty.
std::optional<std::pair<std::string, std::string>> TwoParts(std::string_view operand,
                                                            const ScriptHooks& hooks) {
    // The cut comes before evaluation, so a blank that an expanded value brings into the first
    // part stays there. "a b c" gives "a" and "b c".
    const size_t blank = operand.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string first = hooks.evaluate(operand.substr(0, blank));
    std::string second = hooks.evaluate(operand.substr(blank + 1));
    // An empty part stops the whole statement: savetofile with content that evaluates to "" leaves
    // both the file and savetofile.result untouched.
    if (first.empty() || second.empty()) return std::nullopt;
    return std::make_pair(std::move(first), std::move(second));
}

enum class WriteMode { kReplace, kAppend };

bool WriteFile(const std::string& path, std::string_view bytes, WriteMode mode, std::string& why) {
    const std::string resolved = win::ResolveCaseInsensitive(path);
    return mode == WriteMode::kReplace ? win::ReplaceFile(resolved, bytes, why)
                                       : win::AppendToFile(resolved, bytes, why);
}

std::string LocalStamp(time_t t) {
    tm local{};
    localtime_r(&t, &local);
    char out[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return out;
}

// The C library's text, line end included, as the console lines have always shown it.
std::string CTimeText(time_t t) {
    // ctime_r needs at least 26 bytes, and answers null for a time it can't express, which becomes
    // "".
    char out[64];
    return ctime_r(&t, out) ? out : "";
}

struct FileTimes {
    long long size = 0;
    time_t access = 0, modify = 0, create = 0;
};

std::optional<FileTimes> ReadFileTimes(std::string_view path) {
    const std::string resolved = win::ResolveCaseInsensitive(std::string(path));
    struct statx sx {};
    // STATX_BTIME is only a request; stx_mask tells afterwards whether the file system answered
    // it. With flags 0 a symbolic link is followed, so the values are those of its target.
    if (statx(AT_FDCWD, resolved.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return std::nullopt;
    }
    FileTimes t;
    t.size = static_cast<long long>(sx.stx_size);
    t.access = sx.stx_atime.tv_sec;
    t.modify = sx.stx_mtime.tv_sec;
    // The creation time where the file system keeps one, else the last status change.
    t.create = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    return t;
}

}  // namespace

// loadfromfile NAME PATH
bool LoadFromFile(std::string& current, std::string_view operand, const ScriptHooks& hooks,
                  CodePage cp) {
    operand = Trim(operand);
    if (operand.empty()) return false;
    const auto parts = TwoParts(operand, hooks);
    if (!parts) return true;
    const auto& [name, path] = *parts;
    std::string why;
    std::optional<std::string> bytes = ReadWholeFile(win::ResolveCaseInsensitive(path), why);
    if (!bytes) win::ReportFileProblem(path.c_str(), why);
    std::string value;
    // A file that was read but holds no bytes also takes the error branch, though
    // ReportFileProblem is called only when reading failed.
    if (bytes && !bytes->empty()) {
        // Variables are zero-terminated texts to the host, so a NUL would cut them.
        std::replace(bytes->begin(), bytes->end(), '\0', '_');
        value = cp == CodePage::kUtf8 ? win::ToUtf8(*bytes) : std::move(*bytes);
        hooks.setVar("loadfromfile.result", "OK");
    } else {
        const std::string error = "ERROR:\r\n" + path;
        hooks.console(error);
        hooks.setVar("loadfromfile.result", error);
    }
    // Runs after the outcome variable is set, and on failure too, so NAME then becomes "" and
    // keeps no text from an earlier load.
    hooks.setVar(name, value);
    // A variable called "result" also replaces the caller's current value, so the two stay equal.
    if (name == "result") current = value;
    return true;
}

// savetofile PATH CONTENT
bool SaveToFile(std::string_view operand, const ScriptHooks& hooks) {
    operand = Trim(operand);
    if (operand.empty()) return false;
    const auto parts = TwoParts(operand, hooks);
    if (!parts) return true;
    const auto& [path, content] = *parts;
    std::string why;
    if (WriteFile(path, content, WriteMode::kReplace, why)) {
        hooks.setVar("savetofile.result", "OK");
    } else {
        win::ReportFileProblem(path.c_str(), why);
        const std::string error = "ERROR:\r\n" + content;
        hooks.console(error);
        hooks.setVar("savetofile.result", error);
    }
    return true;
}

// LOG PATH TEXT
bool AppendLog(std::string_view operand, const ScriptHooks& hooks) {
    operand = Trim(operand);
    if (operand.empty()) return false;
    std::string why;
    // A failed append is silent: LOG sets no variable and shows no console line, and the script
    // goes on.
    if (const auto parts = TwoParts(operand, hooks)) {
        WriteFile(parts->first, parts->second, WriteMode::kAppend, why);
    }
    return true;
}

bool GetFileInfo(std::string_view path, const ScriptHooks& hooks) {
    const std::string p(path);
    const auto t = ReadFileTimes(path);
    // On failure only getfileinfo.result changes; the size and time variables keep what an earlier
    // call stored, so a script must test the result first.
    if (!t) {
        hooks.console("Can't Get File < " + p + " >'s information !\n");
        const std::string error = "ERROR: GetFileInfo : " + p;
        hooks.console(error);
        hooks.setVar("getfileinfo.result", error);
        return false;
    }
    hooks.console("\toff_t st_size   = " + std::to_string(t->size) + "  Bytes");
    // CTimeText keeps its line end, so these three console texts end in a newline while the others
    // here do not.
    hooks.console("\ttime_t st_atime = " + CTimeText(t->access));
    hooks.console("\ttime_t st_mtime = " + CTimeText(t->modify));
    hooks.console("\ttime_t st_ctime = " + CTimeText(t->create));
    const std::string size = std::to_string(t->size), a = LocalStamp(t->access),
                      c = LocalStamp(t->create), m = LocalStamp(t->modify);
    hooks.console(" Size: " + size);
    hooks.console("Access: " + a);
    hooks.console("Create: " + c);
    hooks.console("Modify: " + m);
    hooks.setVar("getfileinfo.size", size);
    hooks.setVar("getfileinfo.a", a);
    hooks.setVar("getfileinfo.c", c);
    hooks.setVar("getfileinfo.m", m);
    hooks.setVar("getfileinfo.result", "OK");
    return true;
}

long long FileSizeOf(std::string_view path, const ScriptHooks& hooks) {
    const auto t = ReadFileTimes(path);
    // An empty file answers 0, so callers must test for -1 and not for zero.
    if (t) return t->size;
    hooks.console("Can't Get File < " + std::string(path) + " >'s information of length!\n");
    return -1;
}

}  // namespace quill
