// velo: the desktop host. Binds the engine as the player plug-ins do and reports
// songs and positions from its built-in clock player.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/engine_binding.h"
#include "hosts/desktop/play_options.h"
#include "hosts/desktop/output_routing.h"
#include "hosts/desktop/players.h"
#include "hosts/desktop/tool_commands.h"
#include "platform/win/console.h"
#include "platform/win/diagnostics.h"

namespace {

constexpr const char* kUsage =
    "usage: velo play SONG [SONG...] [--title T] [--artist A] [--length MS] [--verbose]\n"
    "       velo play SONG [--at MS | --key + | --key - | --command ID]... [--verbose]\n";

int Play(const std::vector<std::string>& args) {
    std::string error;
    std::optional<PlayOptions> options = ParsePlayOptions(args, error);
    if (!options) {
        fprintf(stderr, "velo: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (!MakeSongPathsAbsolute(*options, error)) {
        fprintf(stderr, "velo: %s\n", error.c_str());
        return 2;
    }
    const bool scripted = !options->steps.empty();
    // The scripted mode prints what the window shows itself; no view draws over it.
    if (scripted) setenv("VELO_VIEW", "none", 0);

    OutputRouting routing(options->verbose);
    EngineBinding binding;
    if (!BindEngine(binding, reinterpret_cast<const void*>(&Play))) {
        fprintf(stderr, "velo: the engine library velocore0 could not be loaded\n");
        return 1;
    }
    ILyricEngine* e = binding.engine;
    e->lpVtbl->Attach(e, binding.module, nullptr, 1);
    int rc = scripted ? RunScriptedPlayer(binding, *options) : RunClockPlayer(binding, *options);
    UnbindEngine(binding);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "play") return Play({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "find") return RunFind({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "pack") return RunPack({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "follow") return RunFollow({args.begin() + 1, args.end()});
    fputs(kUsage, stderr);
    return 2;
}
