/*
 * Starts programs from argument vectors with posix_spawnp and cuts Windows-style command lines
 * into such vectors. Both launch helpers end in SpawnDetached and read a positive process id as
 * success, which says that the program started, not how it ended.
 */
#include "platform/win/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace win {

int SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to the caller's strings, which outlive the spawn call; the cast is there
    // because posix_spawnp takes non-const pointers.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    // Nobody waits for the program, so a small thread collects its exit status.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait; without the retry the ended child would remain a
        // zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) args.push_back(std::move(arg));
            arg.clear();
            inArg = false;
            ++i;
            continue;
        }
        // Set before quotes are looked at, so a pair of quotes with nothing between them still
        // yields an empty argument.
        inArg = true;
        if (c == '\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == '\\') ++n, ++i;
            if (i < line.size() && line[i] == '"') {
                // 2n backslashes and a quote: n backslashes, the quote toggles;
                // 2n+1: n backslashes and a literal quote.
                arg.append(n / 2, '\\');
                // Three backslashes and a quote give one backslash and a literal quote. With an
                // even count the quote is left at i for the next round, which toggles quoting.
                if (n % 2) {
                    arg += '"';
                    ++i;
                }
            } else {
                // Backslashes not followed by a quote are plain text, so C:\dir\file passes
                // unchanged.
                arg.append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Inside quotes a doubled quote stands for one literal quote, and quoting goes on.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                arg += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        arg += c;
        ++i;
    }
    if (inArg) args.push_back(std::move(arg));
    return args;
}

bool WinExec(std::string_view commandLine) {
    // A blank command line splits into no arguments, which SpawnDetached answers with -1, so the
    // result is false.
    return SpawnDetached(SplitCommandLine(commandLine)) > 0;
}

bool ShellOpen(const std::string& target) {
    return SpawnDetached({"xdg-open", target}) > 0;
}

}  // namespace win
