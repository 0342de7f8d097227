// Writes ZIP archives through minizip's writing side, for the pack tests and
// benchmarks: deflated or stored entries, names as given (legacy bytes too), an
// optional password, and the ZIP64 end record that more than 65,535 entries need.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zipwrite {

struct Entry {
    Entry(std::string entryName, std::string bytes, bool deflated = true, std::string secret = {})
        : name(std::move(entryName)),
          data(std::move(bytes)),
          deflate(deflated),
          password(std::move(secret)) {}
    std::string name;  // stored bytes as given ('/' separates folders)
    std::string data;
    bool deflate;
    std::string password;  // empty: not encrypted
};

// false when the file could not be written.
bool Write(const std::string& path, const std::vector<Entry>& entries);

}  // namespace zipwrite
