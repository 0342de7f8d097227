// velo follow against a real player on a private session bus: mpv with its MPRIS
// script plays generated songs whose lyrics wait in a lyric folder or beside them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every process a test starts ends within this even when the test goes wrong.
constexpr int kProcessLimitS = 25;
constexpr int kLeadMs = 300;
// A report comes every 100 ms; the rest is for a busy machine.
constexpr int kLateMs = 250;

// A process of the test's own, run through sh with a time limit.
class Process {
  public:
    explicit Process(const std::string& command) {
        const std::string line = "exec timeout " + std::to_string(kProcessLimitS) + " " + command;
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Process() {
        if (pid_ > 0 && Wait(0s) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void Signal(int sig) const { kill(pid_, sig); }
    // The exit code once it ends within limit; -1 while it runs.
    int Wait(std::chrono::milliseconds limit) {
        if (exited_) return *exited_;
        for (auto end = Clock::now() + limit;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return *exited_;
            }
            if (Clock::now() >= end) return -1;
            std::this_thread::sleep_for(20ms);
        }
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> exited_;
};

struct Block {
    int at;
    std::string caption;
    std::string line;  // the current line's text, without its marks
    Clock::time_point seen;
};

class FollowOverBus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (velotest::RunCommand("command -v mpv && command -v ffmpeg").exitCode != 0) {
            GTEST_SKIP() << "mpv or ffmpeg is not installed (scripts/deps installs them)";
        }
        velotest::CommandResult bus =
            velotest::RunCommand("dbus-daemon --session --fork --print-address=1 --print-pid=1");
        ASSERT_EQ(bus.exitCode, 0) << "no private session bus";
        size_t newline = bus.out.find('\n');
        address_ = bus.out.substr(0, newline);
        busPid_ = std::stoi(bus.out.substr(newline + 1));
        env_ = "env DBUS_SESSION_BUS_ADDRESS='" + address_ + "' VELO_WINDIR='" +
               dir_.File("settings") + "' ";
        dir_.Write("settings/winamp.ini",
                   "[Velo 歌词同步显示]\nLRC_LRCLIB_URL=\nGC_PATH_NUM=1\n"
                   "GC_PATH1=000" +
                       dir_.File("lyrics") + "/\n");
        // The first song's lyric is in the lyric folder under its tags, the second's
        // beside it under its name, which the player gives percent-encoded.
        dir_.Write("lyrics/Art Ist - Song One.lrc",
                   "[00:01.00]one\n[00:02.00]two\n[00:03.00]three\n[00:07.00]seven\n"
                   "[00:08.50]eight\n");
        dir_.Write("music/Track Twö.lrc", "[00:00.50]two-a\n[00:01.50]two-b\n");
        one_ = MakeSong("music/one.mp3", 10, "Song One", "Art Ist");
        two_ = MakeSong("music/Track Twö.mp3", 4, "Song Two", "Art Ist");
    }
    void TearDown() override {
        if (busPid_ > 0) kill(busPid_, SIGTERM);
    }

    std::string MakeSong(const std::string& name, int seconds, const std::string& title,
                         const std::string& artist) {
        std::string path = dir_.File(name);
        std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=duration=" +
                              std::to_string(seconds) + " -c:a libmp3lame -metadata title='" +
                              title + "' -metadata artist='" + artist + "' '" + path + "'";
        EXPECT_EQ(velotest::RunCommand(command).exitCode, 0) << command;
        return path;
    }

    std::unique_ptr<Process> Player(const std::string& songs, const std::string& options = "") {
        return std::make_unique<Process>(env_ + "mpv --no-video --ao=null --no-terminal " +
                                         options + " " + songs);
    }
    std::unique_ptr<Process> Follow() {
        return std::make_unique<Process>(env_ + VELO_BIN_DIR "/velo follow --blocks --verbose > '" +
                                         dir_.File("out") + "' 2> '" + dir_.File("err") + "'");
    }
    // Calls a method of the player's MPRIS interface as any controller would.
    void Control(const std::string& method, const std::string& argument = "") {
        std::string command = env_ +
                              "timeout 5 dbus-send --session --print-reply "
                              "--dest=org.mpris.MediaPlayer2.mpv /org/mpris/MediaPlayer2 "
                              "org.mpris.MediaPlayer2." +
                              method + " " + argument + " > /dev/null";
        EXPECT_EQ(velotest::RunCommand(command).exitCode, 0) << command;
    }

    // The next block velo prints within limit; nullopt when none comes.
    std::optional<Block> NextBlock(std::chrono::milliseconds limit = 5000ms) {
        for (auto end = Clock::now() + limit; Clock::now() < end;
             std::this_thread::sleep_for(10ms)) {
            std::string out = velotest::ReadFile(dir_.File("out"));
            size_t stop = out.find("\n--\n", read_);
            if (stop == std::string::npos) continue;
            std::string text = out.substr(read_, stop - read_);
            read_ = stop + 4;
            Block b{std::atoi(text.c_str() + 1), {}, {}, Clock::now()};
            size_t caption = text.find("\ncaption: ");
            size_t view = text.find('\n', caption + 1);
            b.caption = text.substr(caption + 10, view - caption - 10);
            if (size_t mark = text.find("*> ", view); mark != std::string::npos) {
                b.line = text.substr(mark + 3, text.find(' ', mark + 3) - mark - 3);
            }
            return b;
        }
        return std::nullopt;
    }
    // The first block that shows line (or, with caption set, comes from that lyric);
    // the blocks on the way are kept in passed.
    std::optional<Block> BlockWith(const std::string& line, const std::string& caption = "",
                                   std::vector<Block>* passed = nullptr) {
        while (std::optional<Block> b = NextBlock()) {
            if (caption.empty() ? b->line == line : b->caption == caption) return b;
            if (passed) passed->push_back(*b);
        }
        return std::nullopt;
    }
    std::string Log() { return velotest::ReadFile(dir_.File("err")); }
    std::string Lyric(const std::string& name) { return dir_.File(name); }

    velotest::TempDir dir_;
    std::string address_, env_, one_, two_;
    pid_t busPid_ = -1;
    size_t read_ = 0;
};

TEST_F(FollowOverBus, ShowsLinesInTimeFollowsSeekAndPauseAndFindsTheNextTrack) {
    auto player = Player("'" + one_ + "' '" + two_ + "'", "--pause");
    auto velo = Follow();
    // Paused at the start: the lyric shows once, before its first line. (On a busy
    // machine the player's first details, its file name as the title, may come alone.)
    std::optional<Block> b = BlockWith("", Lyric("lyrics/Art Ist - Song One.lrc"));
    ASSERT_TRUE(b) << Log();
    EXPECT_EQ(b->at, kLeadMs);
    EXPECT_FALSE(NextBlock(600ms)) << "reports while paused";

    Control("Player.Play");
    for (auto [line, at] : {std::pair{"two", 2000}, std::pair{"three", 3000}}) {
        b = NextBlock();
        ASSERT_TRUE(b) << Log();
        EXPECT_EQ(b->line, line);
        EXPECT_GE(b->at, at);
        EXPECT_LE(b->at, at + kLateMs);
    }

    // Paused at about 2.7 s, nothing moves, and the position is not even read again;
    // a seek to about 7.2 s is known only from the player's signal and shows at once.
    Control("Player.Pause");
    EXPECT_FALSE(NextBlock(1500ms)) << "the lyric moved while paused";
    Control("Player.Seek", "int64:4500000");
    const Clock::time_point seeked = Clock::now();
    b = NextBlock();
    ASSERT_TRUE(b) << Log();
    EXPECT_EQ(b->line, "seven");
    EXPECT_LT(b->seen - seeked, 500ms);
    EXPECT_GE(b->at, 7000);
    EXPECT_LE(b->at, 8000);

    // Played again, the next line comes in time.
    Control("Player.Play");
    b = NextBlock(2000ms);
    ASSERT_TRUE(b) << Log();
    EXPECT_EQ(b->line, "eight");
    EXPECT_GE(b->at, 8500);
    EXPECT_LE(b->at, 8500 + kLateMs);

    // The playlist goes on to the second song, whose lyric is found beside it.
    ASSERT_TRUE(BlockWith("", Lyric("music/Track Twö.lrc"))) << Log();
    b = BlockWith("two-b");
    ASSERT_TRUE(b) << Log();
    EXPECT_GE(b->at, 1500);
    EXPECT_LE(b->at, 1500 + kLateMs);

    velo->Signal(SIGINT);
    EXPECT_EQ(velo->Wait(5000ms), 0) << Log();
}

TEST_F(FollowOverBus, FollowsPlayersThatComeAndGoAndEndsWithTheBus) {
    auto velo = Follow();
    std::this_thread::sleep_for(300ms);  // velo is on the bus before any player
    auto first = Player("'" + one_ + "'");
    ASSERT_TRUE(BlockWith("", Lyric("lyrics/Art Ist - Song One.lrc"))) << Log();

    Control("Quit");
    EXPECT_EQ(first->Wait(5000ms), 0);
    auto second = Player("'" + two_ + "'");
    std::vector<Block> passed;
    std::optional<Block> b = BlockWith("two-a", "", &passed);
    ASSERT_TRUE(b) << Log();
    EXPECT_EQ(b->caption, Lyric("music/Track Twö.lrc"));
    for (const Block& p : passed) EXPECT_NE(p.caption, Lyric("lyrics/Art Ist - Song One.lrc"));

    // The session ending ends velo as Ctrl-C does.
    kill(busPid_, SIGTERM);
    busPid_ = -1;
    EXPECT_EQ(velo->Wait(5000ms), 0) << Log();
}

TEST_F(FollowOverBus, OnADesktopTheLyricWindowShowsInsteadOfTheTerminal) {
    // A display that Qt draws off screen: velo makes its window there, with Qt's loop
    // running the window's messages and the bus together.
    auto velo = std::make_unique<Process>(
        env_ + "WAYLAND_DISPLAY=velo-test QT_QPA_PLATFORM=offscreen " +
        VELO_BIN_DIR "/velo follow > '" + dir_.File("out") + "' 2> '" + dir_.File("err") + "'");
    auto player = Player("'" + one_ + "'");
    std::this_thread::sleep_for(2500ms);  // the song is found and lines go by
    EXPECT_EQ(velo->Wait(0ms), -1) << Log();
    velo->Signal(SIGTERM);
    EXPECT_EQ(velo->Wait(5000ms), 0) << Log();
    EXPECT_EQ(velotest::ReadFile(dir_.File("out")), "") << "the terminal view drew";
    // The settings were saved at the end, as in the terminal.
    EXPECT_NE(velotest::ReadFile(dir_.File("settings/winamp.ini")).find("GC_SHOWFONTFACE"),
              std::string::npos);
}

TEST_F(FollowOverBus, WithOverlayTheBarOpensOnTheDesktopAtTheStart) {
    auto velo =
        std::make_unique<Process>(env_ + "WAYLAND_DISPLAY=velo-test QT_QPA_PLATFORM=offscreen " +
                                  VELO_BIN_DIR "/velo follow --overlay --verbose > '" +
                                  dir_.File("out") + "' 2> '" + dir_.File("err") + "'");
    auto player = Player("'" + one_ + "'");
    std::this_thread::sleep_for(2500ms);  // lines go by under the bar
    EXPECT_EQ(velo->Wait(0ms), -1) << Log();
    velo->Signal(SIGTERM);
    EXPECT_EQ(velo->Wait(5000ms), 0) << Log();
    EXPECT_NE(Log().find("follow: the desktop overlay shows\n"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("velo: "), std::string::npos) << Log();
}

TEST(FollowOptions, OverlayIsRefusedWhereItCannotShow) {
    struct Case {
        const char* command;
        int exitCode;
        const char* error;
    } cases[] = {
        {"velo follow --overlay --terminal", 2,
         "velo: --overlay shows on the desktop, not with --terminal\n"},
        {"velo follow --blocks --overlay", 2,
         "velo: --overlay shows on the desktop, not with --blocks\n"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u VELO_VIEW velo follow --overlay", 1,
         "velo: --overlay shows on a desktop, and there is none here"},
    };
    for (const Case& c : cases) {
        velotest::CommandResult run = velotest::RunCommand(
            "PATH=" VELO_BIN_DIR ":$PATH timeout 10 " + std::string(c.command) + " 2>&1");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.command;
        EXPECT_EQ(run.out.rfind(c.error, 0), 0u) << c.command << ": " << run.out;
    }
}

TEST(FollowOptions, MistakesGiveTheUsageAndExitTwo) {
    for (const char* args : {"--lead", "--lead x", "--lead 70000", "--player", "--nope", "extra"}) {
        velotest::CommandResult run = velotest::RunCommand(
            "timeout 10 " VELO_BIN_DIR "/velo follow " + std::string(args) + " 2>&1");
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_NE(run.out.find("usage"), std::string::npos) << args << ": " << run.out;
    }
}

}  // namespace
