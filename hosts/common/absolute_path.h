// Paths from a host's command line, made absolute before the engine loads (it changes
// the current folder when it does).
#pragma once

#include <string>

// Makes a relative path absolute against the current folder; an empty or absolute one
// stays. False, with error naming whose path it is, when that folder can't be read
// (e.g. its path is longer than PATH_MAX).
bool MakeAbsolutePath(std::string& path, const char* whose, std::string& error);
