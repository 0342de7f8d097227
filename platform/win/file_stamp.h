// What tells one state of a file from another without reading it: a rewrite by rename
// gives it a new inode, an edit in place a new size or new times. Times move by the
// kernel's tick, so only a same-size edit in place within one tick of the last goes unseen.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace win {

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// A missing file has a stamp that says so; none when the file's state can't be learned.
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace win
