// What the pack, answer and script fuzz programs share: a private folder that stands
// in for home, settings and temp, and a process that writes no diagnostics and
// answers every message box by itself, so a run floods no terminal and waits on nobody.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/win/diagnostics.h"
#include "platform/win/message_box.h"
#include "platform/win/prompt_input.h"

namespace fuzzsetup {

// The process's folder, made once; every path a program writes lies below it.
inline const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/velo_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

inline void QuietProcess() {
    const std::string& folder = Folder();
    if (folder != "/tmp") {
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
    }
    for (const char* name : {"HOME", "VELO_WINDIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                             "XDG_CACHE_HOME", "XDG_DATA_HOME", "TMPDIR"}) {
        setenv(name, folder.c_str(), 1);
    }
    win::SetDiagnosticStream(nullptr);
    win::SetMessageBoxPresenter([](const win::MessageBoxRequest&) { return win::IDOK; });
    // Volumes and passwords are never asked for at a terminal.
    win::SetStandardInputTaken(true);
}

// Writes bytes to name in the folder, replacing it; its path.
inline std::string WriteFile(const std::string& name, std::string_view bytes) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace fuzzsetup
