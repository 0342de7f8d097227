#include "engine/ui/terminal_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "engine/ui/lyric_window_ids.h"
#include "platform/win/message_queue.h"

namespace {

// What the terminal was before the keys were taken, for the signal handler below.
termios gSavedMode{};

// The signals that end a program by default; a host that handles them ends through
// its own path, which gives the terminal back when the window goes.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreAndEnd(int sig) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

// Only where the default action would end the program: a host's own handler stays.
void GuardEndingSignals() {
    for (int sig : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction guard {};
        guard.sa_handler = RestoreAndEnd;
        sigemptyset(&guard.sa_mask);
        sigaction(sig, &guard, nullptr);
    }
}

void UnguardEndingSignals() {
    for (int sig : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == RestoreAndEnd) {
            std::signal(sig, SIG_DFL);
        }
    }
}

// A background job that reads or sets its terminal is stopped; a terminal that is not
// the controlling one has no foreground to be outside of.
bool MayTakeTerminal() {
    if (!isatty(STDIN_FILENO)) return false;
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground < 0 || foreground == getpgrp();
}

}  // namespace

int TerminalKeyCommand(char key) {
    switch (key) {
        case '+':
            return kIdHalfSecondEarlier;
        case '-':
            return kIdHalfSecondLater;
        case 's':
        case 'S':
            return kIdStoreTiming;
        default:
            return 0;
    }
}

TerminalKeys::TerminalKeys(HWND dialog) : dialog_(dialog) {
    if (!MayTakeTerminal() || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    if (pipe2(stop_, O_CLOEXEC) != 0) return;
    termios keys = saved_;
    // Each key as it is typed and not shown; Ctrl-C still interrupts.
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    gSavedMode = saved_;
    GuardEndingSignals();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) {
        UnguardEndingSignals();
        return;
    }
    reader_ = std::thread([this] { Read(); });
}

TerminalKeys::~TerminalKeys() {
    if (reader_.joinable()) {
        const char stop = 0;
        while (write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        reader_.join();
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        UnguardEndingSignals();
    }
    for (int fd : stop_) {
        if (fd >= 0) close(fd);
    }
}

void TerminalKeys::Read() {
    // Signals are for the host's threads, whose waits they are meant to end.
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : kEndingSignals) sigaddset(&ending, sig);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        char keys[64];
        ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
        if (n <= 0) return;  // the terminal is gone
        for (ssize_t k = 0; k < n; ++k) {
            if (keys[k] == 'q' || keys[k] == 'Q') {
                kill(getpid(), SIGINT);
            } else if (int id = TerminalKeyCommand(keys[k])) {
                win::PostMessage(dialog_, win::WM_COMMAND, win::MAKEWPARAM(id, 0), 0);
            }
        }
    }
}
