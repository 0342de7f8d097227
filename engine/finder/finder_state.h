// What the lyric finder knows of the song that plays; other rooms read it here, and
// only the song-change flow writes it.
#pragma once

#include <string>

#include "engine/lyric/lrc_document.h"

struct IScriptEngine;

struct FinderState {
    // The last report exactly as the host gave it (at most 200 bytes of title and
    // artist); it decides whether a report is new.
    std::string songPath;
    std::string songTitle;
    std::string songArtist;
    // The last song file whose tag was read. Its tag is read again at each report
    // that needs it, so a tag changed since then counts.
    std::string taggedPath;
    // The current song's artist and title after normalisation, in fields of these widths.
    char artist[1024] = {};
    char title[256] = {};
    // What the lyric view shows while no lyric is loaded.
    std::string statusText;
    // The last search, for the tools that explain it: its candidates, the one the
    // script chose and the one that loaded (-1 for none), the online source that
    // gave the lyric ("" for none).
    CandidateList candidates;
    int chosen = -1;
    int loadedCandidate = -1;
    std::string onlineSource;
};

// The smart-search script the finder asks through its hooks (script_hooks.h). It
// belongs to the library's lifetime, not to a song, so ResetState leaves it alone.
struct ScriptBinding {
    // The interpreter the library asked for at load; null when none was made.
    IScriptEngine* script = nullptr;
    // 1 once the script file was loaded: it is read at most once per interpreter.
    int scriptLoaded = 0;
    // The script file beside the engine; empty when the engine's folder is unknown.
    std::string scriptPath;
};

namespace finder {

const FinderState& State();
// Back to a fresh process's state; tests start from it.
void ResetState();
// A new engine knows no artist or title; the last report stays.
void ClearArtistAndTitle();

const ScriptBinding& Script();
// The library's load hands over its interpreter (which the binding then owns) and
// the script file's path; nothing is loaded yet.
void BindScript(IScriptEngine* script, std::string path);
// Releases the interpreter, as the library's unload does.
void ReleaseScript();

}  // namespace finder
