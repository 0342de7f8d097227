// The main of every test program. Before any test runs, HOME, the XDG folders and the
// settings folder point into a fresh temporary folder, so neither the tests nor the
// programs they start read or write the real home; the folder goes when the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TestHome {
  public:
    TestHome() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "velo-home-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) {
            fputs("velo tests: cannot make a temporary home\n", stderr);
            std::exit(1);
        }
        root_ = pattern;
        const std::string home = root_.string();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        // Where the programs would look anyway; tests that need their own still set it.
        setenv("VELO_WINDIR", (home + "/.config/velo").c_str(), 1);
    }
    ~TestHome() {
        // A forked child (a death test) ends here too, while its parent still runs.
        if (getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

  private:
    std::filesystem::path root_;
    pid_t owner_ = getpid();
};

}  // namespace

int main(int argc, char** argv) {
    // Static, so that exit() from inside a test removes the folder as well.
    static const TestHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
