// What the pack readers and the index share: their bounds, their diagnostic lines and
// the one-message pump of their long steps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace packs {

// No lyric is this large; an entry that unpacks to more is not read whole, so a
// crafted pack can't exhaust memory.
inline constexpr size_t kMaxEntryBytes = size_t{4} << 20;
// Entry names up to this many bytes are kept whole; longer ones are skipped, as a cut
// name could never be found again.
inline constexpr size_t kMaxEntryName = 1023;

// An entry name as the index keeps it: UTF-8 as it stands, other bytes decoded from the
// legacy code page.
std::string EntryNameUtf8(std::string_view stored);
// The same without a copy: stored itself when it is UTF-8, else its decoding, kept in
// scratch (NUL-terminated).
std::string_view EntryNameUtf8(std::string_view stored, std::string& scratch);

// Writes one diagnostic line, printf style.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Removes and dispatches at most one pending window message of the calling thread,
// so its windows stay alive during a long step.
void PumpOneMessage();

}  // namespace packs
