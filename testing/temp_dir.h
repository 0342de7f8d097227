// Test support: a fresh folder under the system temp folder, removed afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velotest {

class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, and the counter keeps the
        // objects of one program apart, as in velo_test_812_0 and velo_test_812_1.
        path_ = std::filesystem::temp_directory_path() /
                ("velo_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        // An earlier process with the same id may have left a folder of this name.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // With an error_code, file system errors do not throw, which a destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes to name (folders created) and returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        auto p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace velotest
