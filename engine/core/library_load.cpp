// What the engine library does when it is loaded and unloaded.
#include <string>
#include <utility>

#include "engine/core/engine_state.h"
#include "engine/core/lyric_engine.h"
#include "engine/finder/finder_state.h"
#include "engine/finder/script_hooks.h"
#include "engine/online/online_script.h"
#include "engine/base/engine_folder.h"
#include "platform/win/files.h"
#include "velo/script_engine.h"

namespace {

void OnLibraryLoad() {
    // Relative paths (the default download folder "./" among them) resolve
    // against the engine's own folder.
    const std::string folder = EngineFolder();
    std::string scriptPath;
    if (!folder.empty()) {
        win::SetCurrentDirectory(folder + "/");
        scriptPath = folder + "/SmartSearch.dat";
    }
    // The engine works without the script's hooks when this yields nothing.
    void* script = nullptr;
    NEW_quill("uqill", &script);
    finder::BindScript(static_cast<IScriptEngine*>(script), std::move(scriptPath));
    // The online sources read the services' answers with the same script.
    SetOnlineScriptHook([]() -> IScriptEngine* {
        return EnsureScript("initsmart") ? finder::Script().script : nullptr;
    });
}

void OnLibraryUnload() {
    finder::ReleaseScript();
    DestroyEngine();
}

struct LibraryLifetime {
    LibraryLifetime() { OnLibraryLoad(); }
    ~LibraryLifetime() { OnLibraryUnload(); }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
} gLifetime;

}  // namespace
