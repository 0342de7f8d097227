// Rewriting a file that every process on the machine shares: an exclusive lock on its
// folder while one process reads, changes and replaces it, so that a rename-over by one
// process never drops what another wrote meanwhile.
#pragma once

#include <string>

namespace win {

// How long a writer waits for another process's folder lock before it gives up: a hung
// process holding it must not hang every settings read and write of this one.
inline constexpr int kFolderLockWaitMs = 3000;

// Holds an exclusive lock on a folder for as long as it lives; the folder must exist.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Another process held the lock for the whole wait.
    bool TimedOut() const { return timedOut_; }

  private:
    int fd_;
    bool timedOut_ = false;
};

// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// Creates folder and those above it as needed; true when it is a folder afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace win
