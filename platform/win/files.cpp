/*
 * Opens, reads, replaces and appends to files, and finds the folders they live in. Reading and
 * updating share one opener that refuses anything but a regular file. Replacing writes a temporary
 * file beside the target and renames it over, so the target's name leads either to the old content
 * or to the complete new one. When opening, reading or writing fails, the result is false, an
 * empty handle or nullopt, and why holds the reason as text.
 */
#include "platform/win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win/diagnostics.h"

namespace win {

namespace {

constexpr const char* kNotRegular = "Not a regular file";
constexpr const char* kReadOnly = "Read-only file";

std::string SystemText(int err) {
    return strerror(err);
}

// Why st can't be read or written as a lyric, settings or script file; null when it can.
const char* NotRegularReason(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return nullptr;
    return S_ISDIR(st.st_mode) ? "Is a directory" : kNotRegular;
}

// write may take only part of the bytes or be interrupted by a signal, so it is repeated with what
// is left. On failure errno holds the reason, and bytes already written stay in the file.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so one is supplied for the callers that
            // turn it into text.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The file a write to path lands in: symbolic links followed, so the link stays.
std::optional<std::string> WriteTarget(const std::string& path, std::string& why) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), free);
    if (!real) {
        why = SystemText(errno);  // a dangling link: where it points is not ours to create
        return std::nullopt;
    }
    return std::string(real.get());
}

}  // namespace

FileHandle::~FileHandle() {
    if (fd_ >= 0) close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and lose it.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::string CurrentDirectory() {
    std::string buf(4096, '\0');
    if (!getcwd(buf.data(), buf.size())) return {};
    buf.resize(strlen(buf.c_str()));
    return buf;
}

bool SetCurrentDirectory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

// With /s in the XDG variable the result is /s/velo; otherwise a home of /h and .local/state give
// /h/.local/state/velo. An unset or empty HOME falls back to the user's passwd entry, and an empty
// result means no home was found.
std::string AppFolder(const char* xdgVariable, const char* homeRelative) {
    // A relative XDG folder is invalid and must be ignored.
    if (const char* xdg = getenv(xdgVariable); xdg && xdg[0] == '/') {
        return std::string(xdg) + "/velo";
    }
    std::string home;
    if (const char* h = getenv("HOME"); h && *h) {
        home = h;
    } else {
        char buf[4096];
        passwd pw;
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) {
            home = found->pw_dir;
        }
    }
    if (home.empty()) return {};
    return home + "/" + homeRelative + "/velo";
}

// A path that exists as written is returned without a search. Otherwise only the last component is
// matched, so songs/A.LRC can become songs/a.lrc, but a folder written in another case isn't
// found. Of several matches the first one the directory yields is taken; with none the path comes
// back unchanged.
std::string ResolveCaseInsensitive(const std::string& path) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) == 0) return path;
    auto cut = path.rfind('/');
    std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) return path;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return path;
    while (dirent* e = readdir(dir.get())) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            return cut == std::string::npos ? std::string(e->d_name)
                                            : path.substr(0, cut + 1) + e->d_name;
        }
    }
    return path;
}

void ReportFileError(const char* path, int err) {
    ReportFileProblem(path, strerror(err));
}

void ReportFileProblem(const char* path, std::string_view reason) {
    WriteDiagnosticLine(" " + std::string(path ? path : "") + " Error," + std::string(reason));
}

namespace {

FileHandle OpenRegular(const std::string& path, int access, std::string& why) {
    // O_NONBLOCK: opening a FIFO with no writer would wait forever, and a signal
    // restarts the wait.
    FileHandle f(open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!f) {
        why = SystemText(errno);
        return f;
    }
    // The checks look at the open descriptor, not the path, so they hold for the file actually
    // opened even if the path is replaced meanwhile.
    struct stat st;
    if (fstat(f.get(), &st) != 0) {
        why = SystemText(errno);
        return FileHandle();
    }
    if (const char* reason = NotRegularReason(st)) {
        why = reason;
        return FileHandle();
    }
    // Refuses a file without any write bit even for root, whose open can succeed regardless of the
    // mode.
    if (access != O_RDONLY && (st.st_mode & 0222) == 0) {
        why = kReadOnly;
        return FileHandle();
    }
    // Reads of a regular file never block; clear the flag for plain semantics.
    fcntl(f.get(), F_SETFL, fcntl(f.get(), F_GETFL) & ~O_NONBLOCK);
    return f;
}

}  // namespace

FileHandle OpenRegularFile(const std::string& path, std::string& why) {
    return OpenRegular(path, O_RDONLY, why);
}

FileHandle OpenRegularFileForUpdate(const std::string& path, std::string& why) {
    return OpenRegular(path, O_RDWR, why);
}

std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes,
                                           std::string& why) {
    FileHandle f = OpenRegularFile(path, why);
    if (!f) return std::nullopt;
    struct stat st;
    if (fstat(f.get(), &st) != 0) {
        why = SystemText(errno);
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        why = SystemText(EFBIG);
        return std::nullopt;
    }
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t n = read(f.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = SystemText(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(chunk, static_cast<size_t>(n));
        // The file may grow while it is read.
        if (data.size() > maxBytes) {
            why = SystemText(EFBIG);
            return std::nullopt;
        }
    }
    return data;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& why) {
    std::optional<std::string> target = WriteTarget(path, why);
    if (!target) return false;
    struct stat st;
    bool exists = stat(target->c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        why = SystemText(errno);
        return false;
    }
    if (exists) {
        if (const char* reason = NotRegularReason(st)) {
            why = reason;
            return false;
        }
        if ((st.st_mode & 0222) == 0) {
            why = kReadOnly;
            return false;
        }
        // rename needs rights only on the folder, so this open checks that the file itself may be
        // written; without O_TRUNC it leaves the content alone.
        FileHandle probe(open(target->c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!probe) {
            why = SystemText(errno);
            return false;
        }
    }

    auto cut = target->rfind('/');
    // The temporary file goes in the target's folder because rename can't cross file systems:
    // d/a.txt gives d/.a.txt.XXXXXX, whose last six letters mkostemp replaces in place.
    std::string temp = cut == std::string::npos
                           ? "." + *target + ".XXXXXX"
                           : target->substr(0, cut + 1) + "." + target->substr(cut + 1) + ".XXXXXX";
    FileHandle out(mkostemp(temp.data(), O_CLOEXEC));
    if (!out) {
        why = SystemText(errno);
        return false;
    }
    errno = 0;
    bool ok = true;
    if (exists) {
        // Best effort: only root may give the file back to its owner.
        if (fchown(out.get(), st.st_uid, st.st_gid) != 0) errno = 0;
        // The mode is set after the owner, since a change of owner can clear the set-user-ID and
        // set-group-ID bits.
        ok = fchmod(out.get(), st.st_mode & 07777) == 0;
    } else {
        // mkostemp makes the file 0600, which would leave a new file unreadable to other users.
        ok = fchmod(out.get(), 0644) == 0;
    }
    // The data is forced to disk before the rename, so the target's name isn't moved to content
    // still waiting to be written.
    ok = ok && WriteAll(out.get(), bytes) && fsync(out.get()) == 0;
    // A failed close can be the first news of a failed write.
    ok = close(out.release()) == 0 && ok;
    ok = ok && rename(temp.c_str(), target->c_str()) == 0;
    if (!ok) {
        // The error is saved before unlink can overwrite it.
        int err = errno ? errno : EIO;
        unlink(temp.c_str());
        why = SystemText(err);
        return false;
    }
    return true;
}

// O_APPEND puts each write at the file's current end, also when another process appends. Empty
// bytes still create and check the file, which OpenLogFile relies on.
bool AppendToFile(const std::string& path, std::string_view bytes, std::string& why) {
    FileHandle f(open(path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    struct stat st;
    if (!f || fstat(f.get(), &st) != 0) {
        why = SystemText(errno);
        return false;
    }
    if (const char* reason = NotRegularReason(st)) {
        why = reason;
        return false;
    }
    if (!WriteAll(f.get(), bytes)) {
        why = SystemText(errno);
        return false;
    }
    return true;
}

}  // namespace win
