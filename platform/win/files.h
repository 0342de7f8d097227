// Files and folders as the suite expects them: a current directory, names found
// without regard to letter case, the one diagnostic line for file failures, and the
// safe ways to read and write the files users keep.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The current folder; "" when it can't be had (its path longer than PATH_MAX, say).
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& path);

// Velo's folder under an XDG base folder: $xdgVariable/velo when that variable holds
// an absolute path, else ~/homeRelative/velo (HOME, else the user's entry); "" when
// no home can be had.
std::string AppFolder(const char* xdgVariable, const char* homeRelative);

// When path does not exist as written, the entry of its folder whose name matches
// the last component without regard to case; otherwise path unchanged.
std::string ResolveCaseInsensitive(const std::string& path);

// Writes " %s Error,%s" (path, system message of err) as a diagnostic line.
void ReportFileError(const char* path, int err);
// The same line with a reason of our own.
void ReportFileProblem(const char* path, std::string_view reason);

// The reason given for a file that holds nothing where content is needed.
inline constexpr const char* kEmptyFile = "Empty file";

// A file descriptor that closes itself.
class FileHandle {
  public:
    explicit FileHandle(int fd = -1) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Opens path for reading only when it is a regular file. FIFOs, devices and sockets
// are refused without waiting for a writer, so no read can hang the player; why
// says what was wrong.
FileHandle OpenRegularFile(const std::string& path, std::string& why);
// The same for reading and writing in place: an existing regular file, neither
// created nor truncated, and never one without write permission (not even by root).
FileHandle OpenRegularFileForUpdate(const std::string& path, std::string& why);

// The whole of a regular file. A file larger than maxBytes is refused before any of
// it is read.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes,
                                           std::string& why);

// Gives path the content bytes in one step: a temporary file beside it is written,
// flushed and renamed over it, so a full disk or a killed process leaves the old
// file whole. A symbolic link is followed and stays a link. Nothing that is not a
// regular file is replaced, nor a file without write permission (not even by root,
// as a read-only file on the original system); other hard links of the file keep
// the old content. false, with why, when nothing was written.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& why);

// Appends bytes to a regular file, creating it; false, with why, on any failure.
bool AppendToFile(const std::string& path, std::string_view bytes, std::string& why);

}  // namespace win
