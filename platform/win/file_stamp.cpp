#include "platform/win/file_stamp.h"

#include <sys/stat.h>

#include <cerrno>

namespace win {

namespace {

long long Nanoseconds(const timespec& t) {
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return FileStamp{};
        return std::nullopt;
    }
    return FileStamp{
        true, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

}  // namespace win
