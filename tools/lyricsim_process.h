// Test support: velo-lyricsim running as its own process on a free loopback port,
// stopped when the object goes.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velotest {

class LyricSim {
  public:
    // Starts the simulator with args (the folder first, then options). port() is 0
    // when it did not start or did not name its port within ten seconds.
    explicit LyricSim(const std::vector<std::string>& args,
                      const std::string& program = std::string(VELO_BIN_DIR) + "/velo-lyricsim") {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        out_ = out[0];
        if (pid_ > 0) port_ = ReadPort();
    }
    ~LyricSim() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    LyricSim(const LyricSim&) = delete;
    LyricSim& operator=(const LyricSim&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by path.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int ReadPort() {
        std::string line;
        pollfd p{out_, POLLIN, 0};
        char c;
        while (line.size() < 16 && poll(&p, 1, 10000) > 0 && read(out_, &c, 1) == 1) {
            if (c == '\n') return atoi(line.c_str());
            line += c;
        }
        return 0;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

}  // namespace velotest
