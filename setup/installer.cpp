/*
 * Carries out the install steps and reports them as text and a state, with no window of its own.
 * EngineVersion supplies the version that OpeningTitle and Installation put into their titles.
 * Install loads the effect plug-in, has it register itself, and only after that copies the Winamp
 * plug-in, so a refused registration leaves the Winamp folder untouched. RunFinishingScript is a
 * separate call, left to the caller once the outcome says installed.
 */
#include "setup/installer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/com/com.h"
#include "platform/win/files.h"
#include "platform/win/module.h"
#include "platform/win/process.h"

extern char** environ;

namespace setup {
namespace {

constexpr size_t kVersionBlockSize = 200;
constexpr const char* kEffectPlugin = "veloVis0.dll";
constexpr const char* kRegistrationEntry = "DllRegisterServer110";
constexpr const char* kWinampPlugin = "gen_velo.so";
constexpr const char* kPluginFolder = "Plugins";
// Far above any plug-in; a bigger file is not one.
constexpr size_t kMaxPluginBytes = size_t{256} << 20;

// The path operator adds a separator only where one is lacking, so "winamp" and "winamp/" both
// give "winamp/Plugins".
std::string Joined(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

// Runs argv and waits for its end; its exit status is nobody's business.
void RunToEnd(const std::vector<std::string>& argv) {
    // The pointers lead into argv's strings, so argv must stay unchanged until the spawn returns;
    // the closing null marks the end for the new process.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return;
    int status = 0;
    // A signal can break off the wait with EINTR while the child still runs, so only that error
    // asks again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string EngineVersion(VevErozuProc factory) {
    if (!factory) return {};
    std::array<char, kVersionBlockSize> block{};
    if (factory(VELO_REQUEST_VERSION, block.data()) == 0) return {};
    const char* version = block.data() + VELO_VERSION_VERSION_OFFSET;
    // The text may fill its whole field without a terminating zero, so its length is capped at the
    // field's width.
    return std::string(version, strnlen(version, VELO_VERSION_VERSION_WIDTH));
}

std::string OpeningTitle(const std::string& version) {
    return version.empty() ? kInitialTitle : "Velo " + version + " 霁川歌词安装...";
}

std::string DefaultWinampFolder(const std::string& packageFolder) {
    return packageFolder;
}

std::string WinampPluginSource(const std::string& packageFolder) {
    return Joined(Joined(packageFolder, kPluginFolder), kWinampPlugin);
}

bool CopyWinampPlugin(const std::string& source, const std::string& winampFolder,
                      std::string& why) {
    const std::string folder = Joined(winampFolder, kPluginFolder);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        why = folder + ": no such folder";
        return false;
    }
    std::optional<std::string> bytes = win::ReadRegularFile(source, kMaxPluginBytes, why);
    if (!bytes) {
        why = source + ": " + why;
        return false;
    }
    const std::string target = Joined(folder, kWinampPlugin);
    if (!win::ReplaceFile(target, *bytes, why)) {
        why = target + ": " + why;
        return false;
    }
    return true;
}

const char* StateName(InstallState state) {
    switch (state) {
        case InstallState::kInstalled:
            return "Installed";
        case InstallState::kFailed:
            return "Failed";
        case InstallState::kReady:
            break;
    }
    return "Ready";
}

Installation::Installation(std::string packageFolder, std::string version)
    : packageFolder_(std::move(packageFolder)), version_(std::move(version)) {}

Installation::~Installation() {
    if (effectPlugin_) win::FreeLibrary(effectPlugin_);
}

std::optional<InstallOutcome> Installation::Install(
    const std::optional<std::string>& winampFolder) {
    // A second attempt finds the handle still set and goes straight to registration.
    if (!effectPlugin_) {
        effectPlugin_ = win::LoadLibrary(Joined(packageFolder_, kEffectPlugin).c_str());
        if (!effectPlugin_) return std::nullopt;
    }
    InstallOutcome outcome;
    outcome.title = "Velo " + version_ + " 霁川歌词安装";
    auto entry = reinterpret_cast<DllRegisterServerProc>(
        win::GetProcAddress(effectPlugin_, kRegistrationEntry));
    // Zero alone counts as registered: an answer of 1 fails just as an error code does, and so
    // does a plug-in without the entry.
    if (!entry || entry() != 0) {
        outcome.state = InstallState::kFailed;
        outcome.title += "错误退出!";
        outcome.text = "ERROR 安装中出现错误!";
        return outcome;
    }
    // A failed copy doesn't fail the install. With version v1.07a the title grows to "Velo v1.07a
    // 霁川歌词安装 Winamp安装失败,WMP成功!" and the state is still kInstalled.
    if (winampFolder && !CopyWinampPlugin(WinampPluginSource(packageFolder_), *winampFolder,
                                          outcome.winampProblem)) {
        outcome.title += " Winamp安装失败,WMP";
    }
    outcome.state = InstallState::kInstalled;
    outcome.title += "成功!";
    outcome.text = "恭喜您！Velo " + version_ + " 已成功安装！";
    return outcome;
}

void Installation::RunFinishingScript(bool waitForIt) const {
    const std::string script = Joined(packageFolder_, kFinishingScript);
    // A package without the script has nothing more to do, and /bin/sh is not asked
    // to say so.
    if (access(script.c_str(), F_OK) != 0) return;
    const std::vector<std::string> argv = {"/bin/sh", script};
    if (waitForIt) {
        RunToEnd(argv);
    } else {
        win::SpawnDetached(argv);
    }
}

}  // namespace setup
