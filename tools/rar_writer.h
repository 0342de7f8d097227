// Writes RAR archives with the "store" method, for test fixtures: no tool in Debian
// main creates RAR files. RAR 4 and RAR 5 layouts; optional volume splitting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rarwrite {

struct Entry {
    std::string name;  // stored bytes as given ('/' separates folders)
    std::string data;
    bool directory = false;
    // The attribute word; 0 picks 0x20 (archive) for files, 0x10 for folders.
    uint32_t attributes = 0;
    // Marks the entry as encrypted; its data is stored as given. Enough for a reader
    // that must refuse or ask for a password, not for one that decrypts.
    bool encrypted = false;
    // RAR 4: name is UTF-8 (characters of the Basic Multilingual Plane) and is stored in
    // the archive's Unicode form, after an ASCII stand-in.
    bool unicodeName = false;
};

struct Options {
    int version = 4;  // 4 or 5
    // Most file data bytes one volume carries; 0 writes a single archive.
    size_t volumeData = 0;
    std::string comment;  // stored archive comment; empty for none
    // RAR 4: marks the headers after the main header as encrypted (and stops there).
    bool encryptedHeaders = false;
};

// The archive's bytes, one string per volume.
std::vector<std::string> Build(const std::vector<Entry>& entries, const Options& options);

// The file name of volume index (0-based) of count for an archive named path:
// path itself for a single volume, else "NAME.partN.rar" with N as wide as count.
std::string VolumeName(const std::string& path, size_t index, size_t count);

// Builds and writes every volume; the written paths, or empty on a write failure.
std::vector<std::string> Write(const std::string& path, const std::vector<Entry>& entries,
                               const Options& options);

}  // namespace rarwrite
