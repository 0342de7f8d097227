// velo: the desktop host. Binds the engine as the player plug-ins do and reports
// songs and positions from its built-in clock player.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/engine_binding.h"
#include "hosts/common/view_choice.h"
#include "hosts/desktop/play_options.h"
#include "hosts/common/output_routing.h"
#include "hosts/desktop/players.h"
#include "hosts/desktop/tool_commands.h"
#include "hosts/desktop/usage.h"
#include "platform/win/console.h"
#include "platform/win/diagnostics.h"

namespace {

// Runs one play command from options to exit code: 2 when the song paths can't be resolved, 1 when
// the engine can't be loaded, otherwise what the chosen player returns.
int Play(const std::vector<std::string>& args) {
    std::string error;
    std::optional<PlayOptions> options = ParsePlayOptions(args, error);
    if (!options) return UsageError("play", error);
    if (!MakeSongPathsAbsolute(*options, error)) {
        fprintf(stderr, "velo: %s\n", error.c_str());
        return 2;
    }
    // Any step on the command line selects the scripted player, and without steps the clock player
    // runs.
    const bool scripted = !options->steps.empty();
    ChooseLyricView(scripted, options->TakesSnapshots(), options->terminal);

    // Declared before the binding and destroyed after UnbindEngine has run, so the routing covers
    // the engine's whole time in use.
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
    // Guards the reads below: argv + 2 is a valid start for the range only when a command is
    // present.
    if (argc < 2) return UsageError("", "no command given");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        return PrintHelp(args.empty() ? "" : args[0]);
    }
    // Tested before the commands are told apart, so a request for help never starts one, and
    // PrintHelp also receives command names that don't exist.
    if (AsksForHelp(args)) return PrintHelp(command);
    if (command == "play") return Play(args);
    if (command == "find") return RunFind(args);
    if (command == "pack") return RunPack(args);
    if (command == "follow") return RunFollow(args);
    return UsageError("", "no command " + command);
}
