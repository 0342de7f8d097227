/*
 * Builds the lyric view's text and moves the timing by half-second steps. The shifts on the
 * current lyric change only the offset in memory; StoreTiming puts it into the file.
 */
#include "engine/lyric/sync.h"

#include "engine/lyric/lyric_files.h"
#include "engine/lyric/lyric_state_internal.h"

namespace {
// Shorter texts are not worth a timing: they come from no real lyric file.
constexpr size_t kMinStorableText = 100;
}  // namespace

std::string BuildViewText(const LrcDocument& doc, int line) {
    std::string text;
    if (line > 0) text += doc.lines[line - 1].text;
    text += "\n*> ";
    text += doc.lines[line].text;
    text += "   ";
    if (line + 1 < doc.lineCount) {
        text += "\n";
        text += doc.lines[line + 1].text;
    }
    return text;
}

const char* StatusCaption(const LrcDocument& doc) {
    return doc.status != kLrcStatusNone ? "正在载入歌词..." : "歌词 - 无";
}

void ShiftEarlier(LrcDocument& doc) {
    ShiftOffset(doc, -kHalfSecondMs);
}
void ShiftLater(LrcDocument& doc) {
    ShiftOffset(doc, kHalfSecondMs);
}
void ShiftCurrentEarlier() {
    ShiftEarlier(lyric::Writable().doc);
}
void ShiftCurrentLater() {
    ShiftLater(lyric::Writable().doc);
}

int StoreTiming() {
    // Exactly 100 bytes is still too short.
    if (lyric::State().lyricText.size() <= kMinStorableText) return 0;
    return WriteOffsetBack();
}
