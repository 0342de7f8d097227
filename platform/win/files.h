// Files and folders as the suite expects them: a current directory, names found
// without regard to letter case, and the one diagnostic line for file failures.
#pragma once

#include <string>

namespace win {

std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& path);

// When path does not exist as written, the entry of its folder whose name matches
// the last component without regard to case; otherwise path unchanged.
std::string ResolveCaseInsensitive(const std::string& path);

// Writes " %s Error,%s\n" (path, system message of err) to standard error.
void ReportFileError(const char* path, int err);

}  // namespace win
