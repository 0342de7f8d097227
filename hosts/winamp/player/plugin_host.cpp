/*
 * Loads the general-purpose plug-ins of a folder and carries them through their life: init while
 * loading, then config and quit on request, then unloading. A plug-in joins the shared list only
 * once its record is accepted, so the later calls reach just those that run.
 */
#include "hosts/winamp/player/plugin_host.h"

#include <algorithm>
#include <filesystem>

#include "platform/win/diagnostics.h"
#include "platform/win/module.h"

namespace {

std::vector<std::string> PluginFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code given, a folder that can't be opened yields no entries instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("gen_", 0) == 0 && entry.path().extension() == ".so") {
            files.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified; sorting makes the load order repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

PluginHost::~PluginHost() {
    UnloadAll();
}

int PluginHost::LoadAll(const std::string& folder, HWND mainWindow) {
    for (const std::string& path : PluginFiles(folder)) {
        HMODULE module = win::LoadLibrary(path.c_str());
        if (!module) {
            win::WriteDiagnosticLine("plug-in " + path + " could not be loaded");
            continue;
        }
        auto get = reinterpret_cast<WinampGeneralPluginProc>(
            win::GetProcAddress(module, kWinampGeneralPluginExport));
        WinampGeneralPlugin* record = get ? get() : nullptr;
        // A plug-in can refuse by returning no record, as gen_velo.cpp does without its engine.
        if (!record || record->version != kWinampGeneralPluginVersion) {
            win::WriteDiagnosticLine("plug-in " + path + " does not run");
            win::FreeLibrary(module);
            continue;
        }
        // Filled in before init, which may already use the window.
        record->mainWindow = mainWindow;
        record->module = module;
        plugins_.push_back({module, record});
        if (record->init) record->init();
    }
    return static_cast<int>(plugins_.size());
}

void PluginHost::ConfigAll() {
    for (const Loaded& p : plugins_) {
        if (p.record->config) p.record->config();
    }
}

void PluginHost::QuitAll() {
    for (const Loaded& p : plugins_) {
        if (p.record->quit) p.record->quit();
    }
}

void PluginHost::UnloadAll() {
    // Last loaded goes first, so window procedures installed over one another come off from the
    // top. Clearing the list makes the destructor's second call harmless.
    for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it) win::FreeLibrary(it->module);
    plugins_.clear();
}
