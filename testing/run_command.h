// Test support: runs a shell command line as a user would and collects its output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace velotest {

struct CommandResult {
    int exitCode;  // -1 when the command did not exit normally
    std::string out;
};

inline CommandResult RunCommand(const std::string& command) {
    CommandResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) result.out.append(buf, n);
    int status = pclose(pipe);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace velotest
