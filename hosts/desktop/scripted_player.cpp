#include <cstdio>
#include <string>

#include "hosts/desktop/lyric_window_probe.h"
#include "hosts/desktop/players.h"
#include "hosts/desktop/song_tags.h"
#include "platform/qt/window_backend_qt.h"

namespace {

// The picture's line for the block; empty, with the failure on standard error, when
// it can't be written.
std::string TakeSnapshot(const LyricWindowProbe& probe, const std::string& path) {
    if (win::SaveWindowPicture(probe.window, path.c_str())) return "snapshot: " + path + "\n";
    fprintf(stderr, "velo: the picture of the lyric window could not be written to %s\n",
            path.c_str());
    return {};
}

}  // namespace

int RunScriptedPlayer(EngineBinding& binding, const PlayOptions& options) {
    ILyricEngine* e = binding.engine;
    LyricWindowProbe probe;
    int rc = 0;
    for (const std::string& song : options.songs) {
        const SongTags tags = ReportedSongTags(song, options.title, options.artist);
        e->lpVtbl->SongChanged(e, song.c_str(), tags.title.c_str(), tags.artist.c_str());
        for (const PlayStep& step : options.steps) {
            probe.Find();
            switch (step.kind) {
                case PlayStep::Position: {
                    e->lpVtbl->SetPosition(e, step.value);
                    std::string more;
                    if (!step.snapshot.empty()) {
                        more = TakeSnapshot(probe, step.snapshot);
                        if (more.empty()) rc = 1;
                    }
                    probe.PrintBlock(step.value, more);
                    break;
                }
                case PlayStep::Key:
                    probe.SendKey(step.value);
                    break;
                case PlayStep::Command:
                    probe.SendCommand(step.value);
                    break;
            }
        }
    }
    return rc;
}
