// The commands of velo besides play: each takes the arguments after its name and
// returns the process's exit code.
#pragma once

#include <string>
#include <vector>

// velo find SONG [--title T] [--artist A]
int RunFind(const std::vector<std::string>& args);
// velo pack PACK... [--title T --artist A]
int RunPack(const std::vector<std::string>& args);
// velo follow [--player NAME] [--lead MS] [--terminal]
int RunFollow(const std::vector<std::string>& args);
