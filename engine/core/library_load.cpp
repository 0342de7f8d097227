// What the engine library does when it is loaded and unloaded.
#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/lyric_engine.h"
#include "platform/win/files.h"
#include "platform/win/module.h"
#include "velo/script_engine.h"

namespace {

void OnLibraryLoad() {
    // Relative paths (the default download folder "./" among them) resolve
    // against the engine's own folder.
    std::string self = win::ModuleFileNameOf(reinterpret_cast<const void*>(&OnLibraryLoad));
    auto cut = self.rfind('/');
    if (cut != std::string::npos) {
        std::string folder = self.substr(0, cut + 1);
        win::SetCurrentDirectory(folder);
        State().scriptPath = folder + "SmartSearch.dat";
    }
    // The engine works without the script's hooks when this yields nothing.
    void* script = nullptr;
    NEW_quill("uqill", &script);
    State().script = static_cast<IScriptEngine*>(script);
}

void OnLibraryUnload() {
    EngineState& s = State();
    if (s.script) {
        s.script->lpVtbl->Release(s.script);
        s.script = nullptr;
    }
    DestroyEngine();
}

struct LibraryLifetime {
    LibraryLifetime() { OnLibraryLoad(); }
    ~LibraryLifetime() { OnLibraryUnload(); }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
} gLifetime;

}  // namespace
