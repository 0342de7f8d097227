#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "hosts/common/lyric_window_probe.h"
#include "hosts/desktop/players.h"
#include "hosts/desktop/song_tags.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"

namespace {

constexpr int kTickMs = 100;
// When the song's length is unknown it ends this long after its last lyric line
// (or after this long when no lyric shows at all).
constexpr int kTailMs = 5000;

volatile std::sig_atomic_t gStop = 0;

void OnInterrupt(int) {
    gStop = 1;
}

// Plays one song on the clock; false when interrupted.
bool PlaySong(ILyricEngine* e, const PlayOptions& options, const std::string& song) {
    const SongTags tags = ReportedSongTags(song, options.title, options.artist);
    e->lpVtbl->SongChanged(e, song.c_str(), tags.title.c_str(), tags.artist.c_str());
    LyricWindowProbe probe;
    UINT_PTR timer = win::SetTimer(nullptr, 0, kTickMs, nullptr);
    DWORD start = win::GetTickCount();
    std::optional<int> endMs = options.lengthMs;
    MSG msg;
    while (!gStop && win::GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (msg.message != win::WM_TIMER || msg.hwnd != nullptr) {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
            continue;
        }
        int position = static_cast<int>(win::GetTickCount() - start);
        e->lpVtbl->SetPosition(e, position);
        if (!endMs && probe.Find()) {
            int line = probe.CurrentLine();
            if (line >= 0 && line + 1 >= probe.LineCount()) endMs = position + kTailMs;
            if (line < 0 && position >= kTailMs) break;  // no lyric to follow
        }
        if (endMs && position >= *endMs) break;
    }
    win::KillTimer(nullptr, timer);
    return !gStop;
}

}  // namespace

int RunClockPlayer(EngineBinding& binding, const PlayOptions& options) {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    for (const std::string& song : options.songs) {
        if (!PlaySong(binding.engine, options, song)) break;
    }
    binding.engine->lpVtbl->SaveSettings(binding.engine);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return 0;
}
