// ParseLrc over any bytes, then LineAt, the fill and the translation pairs at the play
// positions around every line.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/lyric/karaoke.h"
#include "engine/lyric/lrc_document.h"
#include "fuzz/reader_sandbox.h"
#include "platform/win/codepage.h"

namespace {

int Clamp(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

long long Effective(const LrcDocument& doc, int i) {
    return static_cast<long long>(doc.lines[i].timeMs) + doc.offsetMs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Held once: the document is 50 KB, and a dirty one shows that parsing wipes it.
    static auto doc = std::make_unique<LrcDocument>();
    const int n = ParseLrc(*doc, reinterpret_cast<const char*>(data), static_cast<int>(size));

    FUZZ_CHECK(n == doc->lineCount);
    FUZZ_CHECK(n >= 0 && n <= kLrcMaxLines);
    FUZZ_CHECK(doc->loaded == (n > 0 ? 1 : 0));
    for (int i = 0; i < n; ++i) {
        const char* text = doc->lines[i].text;
        const size_t length = strnlen(text, kLrcTextField);
        FUZZ_CHECK(length <= static_cast<size_t>(kLrcMaxText));
        FUZZ_CHECK(win::IsValidUtf8(std::string_view(text, length)));
        FUZZ_CHECK(memchr(text, '\r', length) == nullptr);
        if (i > 0) FUZZ_CHECK(doc->lines[i - 1].timeMs <= doc->lines[i].timeMs);
        const LrcLine& line = doc->lines[i];
        FUZZ_CHECK(line.wordCount >= 0 && line.firstWord >= 0);
        FUZZ_CHECK(line.firstWord + line.wordCount <= doc->wordCount);
        for (int k = 0; k < line.wordCount; ++k) {
            const LrcWord& word = doc->words[line.firstWord + k];
            FUZZ_CHECK(word.start >= 0 && static_cast<size_t>(word.start) <= length);
            if (k > 0) FUZZ_CHECK(doc->words[line.firstWord + k - 1].timeMs <= word.timeMs);
        }
    }
    FUZZ_CHECK(doc->wordCount >= 0 && doc->wordCount <= kLrcMaxWords);
    const std::vector<LyricEntry> entries = LyricEntries(*doc);
    for (int i = 0; i < n; ++i) FUZZ_CHECK(EntryOf(entries, i) >= 0);

    // Positions just before, at and after each line's shifted time, and the ends.
    std::vector<int> positions = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    for (int i = 0; i < n; ++i) {
        for (int d = -1; d <= 1; ++d) positions.push_back(Clamp(Effective(*doc, i) + d));
    }
    std::sort(positions.begin(), positions.end());
    int previous = 0;
    for (int position : positions) {
        const int at = LineAt(*doc, position);
        FUZZ_CHECK(at >= 0 && at < std::max(n, 1));
        // The lines are sorted, so the line found moves forward with the position.
        FUZZ_CHECK(at >= previous);
        previous = at;
        if (n == 0) continue;
        const LineFill fill = FillAt(*doc, at, position);
        const int length = static_cast<int>(strlen(doc->lines[at].text));
        FUZZ_CHECK(0 <= fill.from && fill.from <= fill.to && fill.to <= length);
        FUZZ_CHECK(fill.part >= 0 && fill.part <= 1);
        const int sung = SungBytes(doc->lines[at].text, fill);
        FUZZ_CHECK(fill.from <= sung && sung <= fill.to);
        // The last line whose shifted time lies strictly before the position.
        FUZZ_CHECK(at == 0 || Effective(*doc, at) < position);
        FUZZ_CHECK(at + 1 >= n || Effective(*doc, at + 1) >= position);
    }
    return 0;
}
