// A lyric file loaded as the current lyric, its timing shifted and stored back: the
// file keeps every byte it had, gains the offset tag, and reads back with that offset
// and the same lines.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/lyric/lrc_document.h"
#include "engine/lyric/lyric_files.h"
#include "engine/lyric/lyric_state.h"
#include "engine/lyric/sync.h"
#include "fuzz/reader_sandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::Sandbox();
    return 0;
}

// The first byte is the number of half-second shifts (signed); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int shifts = static_cast<int8_t>(data[0]);
    const std::string original(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = fuzzing::Sandbox().Write("song.lrc", original);

    lyric::ResetState();
    LoadCandidate({"000", path}, 0);
    const LyricState& state = lyric::State();
    for (int i = 0; i < shifts; ++i) ShiftCurrentEarlier();
    for (int i = 0; i > shifts; --i) ShiftCurrentLater();
    const int offset = state.doc.offsetMs;

    const int written = StoreTiming();
    const std::string after = velotest::ReadFile(path);
    if (written <= 0) {
        FUZZ_CHECK(after == original);
        return 0;
    }
    FUZZ_CHECK(state.doc.loaded == 1);
    char tag[32];
    snprintf(tag, sizeof tag, "\r\n[offset:%d]", offset);
    FUZZ_CHECK(after == original + tag);
    FUZZ_CHECK(written == static_cast<int>(after.size()));

    static auto reread = std::make_unique<LrcDocument>();
    ParseLrc(*reread, after.data(), static_cast<int>(after.size()));
    FUZZ_CHECK(reread->offsetMs == offset);
    FUZZ_CHECK(reread->lineCount == state.doc.lineCount);
    for (int i = 0; i < reread->lineCount; ++i) {
        FUZZ_CHECK(reread->lines[i].timeMs == state.doc.lines[i].timeMs);
        FUZZ_CHECK(std::string(reread->lines[i].text) == state.doc.lines[i].text);
    }
    return 0;
}
