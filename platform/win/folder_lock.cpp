/*
 * Takes an exclusive flock on a folder by polling until it succeeds or the wait runs out, and lets
 * it go by closing the descriptor. The path helpers give a caller the folder of a file and create
 * it, which must happen before the lock is taken, since the lock only opens a folder that exists.
 */
#include "platform/win/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace win {

namespace {
constexpr int kFolderLockPollMs = 10;
}  // namespace

FolderLock::FolderLock(const std::string& folder)
    : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    for (int waited = 0; flock(fd_, LOCK_EX | LOCK_NB) != 0; waited += kFolderLockPollMs) {
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        if (waited >= kFolderLockWaitMs) {
            timedOut_ = true;
            return;
        }
        usleep(kFolderLockPollMs * 1000);
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

std::string FolderOf(const std::string& path) {
    auto cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    // Makes each prefix that ends at a slash, then the whole: "/a/b" gives "/a", then "/a/b".
    // Starting at 1 passes over the root's slash.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string prefix = folder.substr(0, pos);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace win
