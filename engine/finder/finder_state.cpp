/*
 * Keeps the finder's song state and its script binding, each in a function-local static built on
 * first use. State and Script give read-only views of what Writable and WritableScript let callers
 * change.
 */
#include "engine/finder/finder_state.h"

#include <cstring>
#include <utility>

#include "engine/finder/finder_state_internal.h"
#include "velo/script_engine.h"

namespace finder {

FinderState& Writable() {
    static FinderState state;
    return state;
}

const FinderState& State() {
    return Writable();
}

void ResetState() {
    Writable() = FinderState{};
}

void ClearArtistAndTitle() {
    memset(Writable().artist, 0, sizeof Writable().artist);
    memset(Writable().title, 0, sizeof Writable().title);
}

ScriptBinding& WritableScript() {
    static ScriptBinding binding;
    return binding;
}

const ScriptBinding& Script() {
    return WritableScript();
}

void BindScript(IScriptEngine* script, std::string path) {
    // Lets go of the former interpreter and zeroes scriptLoaded, so the new one starts with its
    // script unread.
    ReleaseScript();
    ScriptBinding& b = WritableScript();
    b.script = script;
    b.scriptPath = std::move(path);
}

void ReleaseScript() {
    ScriptBinding& b = WritableScript();
    if (b.script) b.script->lpVtbl->Release(b.script);
    b.script = nullptr;
    b.scriptLoaded = 0;
}

}  // namespace finder
