/*
 * Holds the process's one current lyric in a function-local static. Changes pass through Writable
 * or ResetState, which raise the version, while State only reads and leaves it alone.
 */
#include "engine/lyric/lyric_state.h"

#include "engine/lyric/lyric_state_internal.h"

namespace lyric {

namespace {
LyricState& Storage() {
    static LyricState state;
    return state;
}
}  // namespace

LyricState& Writable() {
    LyricState& state = Storage();
    ++state.version;
    return state;
}

const LyricState& State() {
    return Storage();
}

void ResetState() {
    // Carried over the reset, since a count restarting at 0 could match the version a view
    // remembers.
    const unsigned version = Storage().version;
    Storage() = LyricState{};
    Storage().version = version + 1;
}

void Forget() {
    LyricState& s = Writable();
    s.doc.loaded = 0;
    s.doc.status = kLrcStatusNone;
    s.lyricText.clear();
    s.lyricPath.clear();
}

void MarkLoading() {
    LyricState& s = Writable();
    s.doc.loaded = 0;
    s.doc.status = kLrcStatusLoading;
}

void MarkSearchingOnline() {
    Writable().doc.status = kLrcStatusNone;
}

void MarkNotFound() {
    LyricState& s = Writable();
    s.doc.loaded = 0;
    s.doc.status = kLrcStatusFailed;
}

int ParseIntoCurrent(const char* text, int length) {
    return ParseLrc(Writable().doc, text, length);
}

}  // namespace lyric
