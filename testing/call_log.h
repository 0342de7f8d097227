// The log a stand-in library writes, one call per line: the tests read it and start
// the next part of a run with an empty one.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velotest {

// The lines of the file at path, which is then removed; none when it does not exist.
inline std::vector<std::string> TakeLogLines(const std::string& path) {
    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::filesystem::remove(path);
    return lines;
}

}  // namespace velotest
