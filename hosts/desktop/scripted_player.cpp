#include <string>

#include "hosts/desktop/lyric_window_probe.h"
#include "hosts/desktop/players.h"
#include "hosts/desktop/song_tags.h"

int RunScriptedPlayer(EngineBinding& binding, const PlayOptions& options) {
    ILyricEngine* e = binding.engine;
    LyricWindowProbe probe;
    for (const std::string& song : options.songs) {
        const SongTags tags = ReportedSongTags(song, options.title, options.artist);
        e->lpVtbl->SongChanged(e, song.c_str(), tags.title.c_str(), tags.artist.c_str());
        for (const PlayStep& step : options.steps) {
            probe.Find();
            switch (step.kind) {
                case PlayStep::Position:
                    e->lpVtbl->SetPosition(e, step.value);
                    probe.PrintBlock(step.value);
                    break;
                case PlayStep::Key:
                    probe.SendKey(step.value);
                    break;
                case PlayStep::Command:
                    probe.SendCommand(step.value);
                    break;
            }
        }
    }
    return 0;
}
