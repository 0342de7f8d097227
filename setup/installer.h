// setupvelo's work apart from its dialog: the engine's version, registering the effect
// plug-in, copying the Winamp plug-in and starting the package's finishing script. The
// package folder holds the installer and everything it installs.
#pragma once

#include <optional>
#include <string>

#include "platform/win/types.h"
#include "velo/lyric_engine.h"

namespace setup {

inline constexpr const char* kProgramName = "setupvelo";
inline constexpr const char* kInitialTitle = "Velo 霁川歌词安装向导。。。";
inline constexpr const char* kMissingSourceText = "ＥＲＲＯＲ安装错误!\n找不到安装源文件!";
inline constexpr const char* kFinishingScript = "FinishOk.sh";

// The version text the engine gives (offset 30 of its version block); empty when the
// factory is missing or answers nothing.
std::string EngineVersion(VevErozuProc factory);

// "Velo %s 霁川歌词安装..." once the engine gave a version, else the initial title.
std::string OpeningTitle(const std::string& version);

// Where the simulated Winamp lives: velo-winamp loads its plug-ins from the Plugins
// folder beside itself, and it is built into the package folder.
std::string DefaultWinampFolder(const std::string& packageFolder);

// The Winamp plug-in as the package holds it, in its own Plugins folder.
std::string WinampPluginSource(const std::string& packageFolder);

// Copies the Winamp plug-in into winampFolder's Plugins folder, replacing the one there
// through a temporary file, so a failed copy leaves the old plug-in whole. A missing
// Plugins folder is a failure: it is not made. why says what went wrong.
bool CopyWinampPlugin(const std::string& source, const std::string& winampFolder, std::string& why);

enum class InstallState { kReady, kInstalled, kFailed };
const char* StateName(InstallState state);

// What an install attempt leaves the dialog showing.
struct InstallOutcome {
    InstallState state = InstallState::kReady;
    std::string title;
    std::string text;           // of the result line; empty while Ready
    std::string winampProblem;  // why the Winamp copy failed; empty when done or not tried
};

// The install steps. The effect plug-in is loaded on the first attempt and kept until
// the installation goes.
class Installation {
  public:
    Installation(std::string packageFolder, std::string version);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // Registers the effect plug-in and, when winampFolder is given, copies the Winamp
    // plug-in there. Nothing when the effect plug-in can't be loaded: the caller tells
    // the user, and nothing has changed.
    std::optional<InstallOutcome> Install(const std::optional<std::string>& winampFolder);

    // Starts the package's finishing script with /bin/sh, when the package has one;
    // waitForIt lets it end first. Whether it exists or succeeds changes nothing.
    void RunFinishingScript(bool waitForIt) const;

    const std::string& packageFolder() const { return packageFolder_; }

  private:
    std::string packageFolder_;
    std::string version_;
    HMODULE effectPlugin_ = nullptr;
};

}  // namespace setup
