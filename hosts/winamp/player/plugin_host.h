// Winamp's handling of general-purpose plug-ins: every gen_*.so of the plug-in
// folder is loaded and asked for its record, which gets the main window and the
// plug-in's module before init; at the end quit, then the libraries are unloaded.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"
#include "platform/winamp/general_plugin.h"

class PluginHost {
  public:
    PluginHost() = default;
    // Unloads what is still loaded.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads the folder's plug-ins in name order and runs their init; returns how many run.
    int LoadAll(const std::string& folder, HWND mainWindow);
    void ConfigAll();
    void QuitAll();
    void UnloadAll();

  private:
    struct Loaded {
        HMODULE module;
        WinampGeneralPlugin* record;
    };
    std::vector<Loaded> plugins_;
};
