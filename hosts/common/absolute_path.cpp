/*
 * Puts the current folder in front of a relative path, in place; an empty or absolute path returns
 * true with path and error untouched.
 */
#include "hosts/common/absolute_path.h"

#include <cerrno>
#include <cstring>

#include "platform/win/files.h"

bool MakeAbsolutePath(std::string& path, const char* whose, std::string& error) {
    if (path.empty() || path[0] == '/') return true;
    const std::string folder = win::CurrentDirectory();
    if (folder.empty()) {
        // Resolving against nothing would name a file under "/".
        const int err = errno;
        // The two "too long" codes share one wording; err was copied first because building
        // strings may change errno.
        error = std::string("the current folder can't be read (") +
                (err == ERANGE || err == ENAMETOOLONG ? "its path is too long" : strerror(err)) +
                "); give the " + whose + " full path";
        return false;
    }
    path = folder + "/" + path;
    return true;
}
