// What velo says about its commands: the usage lines a mistake is answered with, and
// the help that --help prints, with one-line examples. Every command's text is here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when the arguments after a command ask for its help (--help or -h).
bool AsksForHelp(const std::vector<std::string>& args);

// Prints the help of command ("" for velo itself) on standard output; 0, or 2 for a
// command velo does not have.
int PrintHelp(std::string_view command);

// Prints "velo: error" and command's usage lines on standard error; always 2, the
// exit code of a command line that can't be run.
int UsageError(std::string_view command, std::string_view error);
