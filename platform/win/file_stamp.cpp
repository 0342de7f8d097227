/*
 * Builds a file's stamp from one stat call, which follows symbolic links, so a link is stamped as
 * the file it points to.
 */
#include "platform/win/file_stamp.h"

#include <sys/stat.h>

#include <cerrno>

namespace win {

namespace {

long long Nanoseconds(time_t seconds, long nanoseconds) {
    return seconds * 1'000'000'000LL + nanoseconds;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // Only ENOENT counts as a missing file; a denied folder, for example, gives nullopt.
        if (errno == ENOENT) return FileStamp{};
        return std::nullopt;
    }
    return FileStamp{true,
                     st.st_dev,
                     st.st_ino,
                     st.st_size,
                     Nanoseconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec),
                     Nanoseconds(st.st_ctim.tv_sec, st.st_ctim.tv_nsec)};
}

}  // namespace win
