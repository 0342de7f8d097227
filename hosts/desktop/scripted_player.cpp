/*
 * Runs the whole list of steps anew for each song, after telling the engine of the song. A
 * position step reaches the engine before the probe runs it, and a failed step turns the result to
 * 1 without stopping the rest.
 */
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
            if (step.kind == PlayStep::Position) e->lpVtbl->SetPosition(e, step.value);
            if (!probe.RunStep(step)) rc = 1;
        }
    }
    return rc;
}
