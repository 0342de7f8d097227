// Starting other programs as WinExec and ShellExecute did, without a shell:
// every program gets an argument vector, so no text is ever read as shell syntax.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

// Starts argv[0] (searched on PATH) with argv; the child's exit is collected in
// the background. The process id, or -1 when it could not be started.
int SpawnDetached(const std::vector<std::string>& argv);

// Cuts a command line into arguments by the Windows rules: blanks separate,
// double quotes group, backslashes escape a quote that follows them.
std::vector<std::string> SplitCommandLine(std::string_view line);

// WinExec: starts the command line. False when nothing could be started.
bool WinExec(std::string_view commandLine);

// ShellExecute with the "open" verb: hands target to the desktop's default
// opener (xdg-open, looked up on PATH). False when the opener could not start.
bool ShellOpen(const std::string& target);

}  // namespace win
