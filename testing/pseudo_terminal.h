// Test support: a terminal whose output the test reads back byte for byte, for
// code that behaves differently when it writes to one.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace velotest {

class PseudoTerminal {
  public:
    PseudoTerminal() {
        termios raw{};
        cfmakeraw(&raw);  // no "\n" to "\r\n" on the way
        if (openpty(&master_, &slave_, nullptr, &raw, nullptr) == 0) {
            stream_ = fdopen(slave_, "w");
        }
    }
    ~PseudoTerminal() {
        if (stream_) {
            fclose(stream_);
        } else if (slave_ >= 0) {
            close(slave_);
        }
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    explicit operator bool() const { return stream_ != nullptr; }
    // The terminal's side that programs write to, as a stream and by its path.
    FILE* stream() const { return stream_; }
    std::string path() const { return slave_ >= 0 ? ttyname(slave_) : ""; }

    // Types keys on the terminal, as a person at its keyboard would.
    bool Type(const std::string& keys) {
        return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

    // What has reached the terminal so far, waiting up to waitMs for its first byte.
    std::string Written(int waitMs = 1000) {
        std::string got;
        pollfd p{master_, POLLIN, 0};
        char buf[512];
        while (poll(&p, 1, got.empty() ? waitMs : 0) > 0) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

  private:
    int master_ = -1, slave_ = -1;
    FILE* stream_ = nullptr;
};

}  // namespace velotest
