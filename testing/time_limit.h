// Test support: runs a call that might hang (an open of a FIFO, say) in a child
// process, so a hang fails one test instead of stalling the whole run.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace velotest {

// The call's result as the child's exit status, or -1 when it did not finish within
// seconds (the child is then killed).
inline int RunWithin(int seconds, const std::function<int()>& call) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(call() & 0xFF);
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

}  // namespace velotest
