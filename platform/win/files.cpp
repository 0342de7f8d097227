#include "platform/win/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace win {

std::string CurrentDirectory() {
    std::string buf(4096, '\0');
    if (!getcwd(buf.data(), buf.size())) return {};
    buf.resize(strlen(buf.c_str()));
    return buf;
}

bool SetCurrentDirectory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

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
    fprintf(stderr, " %s Error,%s\n", path ? path : "", strerror(err));
}

}  // namespace win
