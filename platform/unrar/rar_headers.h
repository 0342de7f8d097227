// Our own walk over the headers of one RAR volume, for what libarchive does not tell:
// each entry's attribute word and raw name, the archive flags and comment, and
// whether another volume follows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace unrar {

struct ScannedEntry {
    std::string name;         // stored bytes
    bool legacyName = false;  // RAR 4 name without a Unicode form: legacy code page bytes
    bool windowsHost = false;
    uint32_t attributes = 0;
    bool directory = false;
    bool encrypted = false;
    bool splitAfter = false;
    uint64_t unpackedSize = 0;
    bool hasCrc = false;
    uint32_t crc = 0;  // of the whole file, from its last part
};

enum class ScanResult { kOk, kNotRar, kBrokenMainHeader };

struct VolumeScan {
    int version = 0;     // 4 or 5
    uint64_t start = 0;  // offset of the marker, past a self-extractor's program
    uint32_t flags = 0;  // ROADF_* bits
    bool moreVolumes = false;
    bool hasComment = false;
    std::string comment;  // stored comments only; a packed one counts as none
};

// Scans the volume open at fd (a regular file). Entries are appended to entries; a
// part that continues the previous volume's last entry updates that entry instead.
// A broken or truncated header after the main header ends the walk quietly: the
// reader reports it when it gets there.
ScanResult ScanVolume(int fd, VolumeScan& scan, std::vector<ScannedEntry>& entries);

// The name of the volume after path: "a.part1.rar" -> "a.part2.rar" (new naming),
// "a.rar" -> "a.r00" -> "a.r01" (old naming).
std::string NextVolumeName(const std::string& path, bool newNaming);

}  // namespace unrar
