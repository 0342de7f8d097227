#include <cstdio>
#include <string>

#include "hosts/common/lyric_window_probe.h"
#include "hosts/desktop/players.h"
#include "hosts/desktop/song_tags.h"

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
                        more = probe.Snapshot(step.snapshot);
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
                case PlayStep::Next:  // velo play takes no --next
                    break;
            }
        }
    }
    return rc;
}
