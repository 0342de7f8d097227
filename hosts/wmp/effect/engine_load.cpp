#include "hosts/wmp/effect/engine_load.h"

#include <filesystem>
#include <string>

#include "hosts/common/engine_binding.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"

namespace effect {

namespace {

// A module file name is read into a buffer of this many bytes, its zero included.
constexpr size_t kModuleNameBytes = 256;

EngineBinding gEngine;

// Binds the library and its factory, or leaves nothing bound; this plug-in's folder is
// searched first.
void LoadEngine() {
    LoadEngineLibrary(gEngine, reinterpret_cast<const void*>(&LoadEngine));
}

// The plug-in's folder becomes the current one, so that an engine lying beside the
// plug-in is found by its bare name.
void EnterPluginFolder() {
    std::string name = win::ModuleFileNameOf(reinterpret_cast<const void*>(&EnterPluginFolder));
    if (name.empty()) {
        std::error_code error;
        name = std::filesystem::read_symlink("/proc/self/exe", error).string();
    }
    if (name.size() >= kModuleNameBytes) name.resize(kModuleNameBytes - 1);
    const size_t cut = name.find_last_of("\\/");
    if (cut == std::string::npos) return;
    win::SetCurrentDirectory(name.substr(0, cut + 1));
}

__attribute__((constructor)) void BindAtLoad() {
    gEngine.engine = nullptr;
    if (!gEngine.module) LoadEngine();
    EnterPluginFolder();
    if (gEngine.module) return;
    LoadEngine();
    if (gEngine.module) return;
    win::MessageBox(nullptr, "错误，无法载入 velocore0.dll !",
                    "严重错误:", win::MB_OK | win::MB_SYSTEMMODAL);
}

__attribute__((destructor)) void UnbindAtUnload() {
    UnbindEngine(gEngine);
}

}  // namespace

ILyricEngine* Engine() {
    return gEngine.engine;
}

ILyricEngine* EngineOnDemand(HWND playerWindow) {
    if (!gEngine.engine && gEngine.factory) {
        gEngine.factory(VELO_REQUEST_ENGINE, &gEngine.engine);
        if (gEngine.engine)
            gEngine.engine->lpVtbl->Attach(gEngine.engine, gEngine.module, playerWindow, 0);
    }
    return gEngine.engine;
}

}  // namespace effect
