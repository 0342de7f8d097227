// velo-winamp: a simulated Winamp for the plug-in. Its main window answers the
// plug-ins' requests from a playlist and a play clock; its timer 38 ticks every 100 ms
// while it plays. With --at steps it is scripted: each step sets the clock, delivers
// one tick and prints what the lyric window shows.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/absolute_path.h"
#include "hosts/common/lyric_window_probe.h"
#include "hosts/common/output_routing.h"
#include "hosts/common/view_choice.h"
#include "hosts/winamp/player/plugin_host.h"
#include "hosts/winamp/player/winamp_options.h"
#include "hosts/winamp/player/winamp_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/timer.h"
#include "platform/winamp/general_plugin.h"

namespace {

constexpr int kTickMs = 100;
// When the song's length is unknown it ends this long after its last lyric line
// (or after this long when no lyric shows at all).
constexpr int kTailMs = 5000;

constexpr const char* kUsage =
    "usage: velo-winamp [--plugins DIR] [--config] [--terminal] [--verbose] [--length MS] SONG...\n"
    "       velo-winamp [--plugins DIR] SONG... --at MS [--snapshot FILE] [--next] [--key K]\n"
    "                   [--command ID] ...\n"
    "Plays SONG... in a simulated Winamp with the general-purpose plug-ins of DIR (default:\n"
    "the folder Plugins beside the program) loaded. --at sets the play position (ms, may\n"
    "be negative), delivers one tick of Winamp's timer and prints what the lyric window\n"
    "shows; --next goes on to the next song of the playlist.\n";

// The type a signal handler may write portably; volatile makes the loop in RunClock read it afresh
// each time round.
volatile std::sig_atomic_t gStop = 0;

// Only sets the flag, since little else is allowed inside a signal handler. RunClock sees it
// before it waits for its next message, and the running timer keeps messages coming.
void OnInterrupt(int) {
    gStop = 1;
}

// Hands on what is waiting: the plug-in's first tick, the lyric window's own work.
void HandPending() {
    MSG msg;
    // PeekMessage returns at once when the queue is empty, so this drains what is there and does
    // not wait for more.
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) break;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

// A failed step makes the result 1, but the steps after it still run.
int RunScripted(WinampWindow& winamp, const WinampOptions& options) {
    // A plug-in may have posted a tick while it was set up, as Init in gen_velo.cpp does. It is
    // handled here, before the first step sets a position.
    HandPending();
    LyricWindowProbe probe;
    int rc = 0;
    for (const ScriptStep& step : options.steps) {
        if (step.kind == ScriptStep::Position) {
            winamp.SetPosition(step.value);
            // SendMessage returns only after the window procedures have handled the tick. What the
            // tick posted is then handed on too, so the probe below sees the finished state.
            win::SendMessage(winamp.hwnd(), win::WM_TIMER, kWinampTimerId, 0);
            HandPending();
        } else if (step.kind == ScriptStep::Next) {
            winamp.Next();
        }
        if (!probe.RunStep(step)) rc = 1;
    }
    return rc;
}

// Plays until a signal, the end of the message queue or the end of the playlist. An unknown song
// length is worked out on the way from the lyric line that is showing.
void RunClock(WinampWindow& winamp, const WinampOptions& options) {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    winamp.StartClock();
    win::SetTimer(winamp.hwnd(), kWinampTimerId, kTickMs, nullptr);
    LyricWindowProbe probe;
    std::optional<int> endMs = options.lengthMs;
    MSG msg;
    // GetMessage gives 0 for WM_QUIT and a negative value for an error; both end the loop.
    while (!gStop && win::GetMessage(&msg, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
        // The end of the song is judged only after a tick of the main window has been dispatched,
        // so the plug-ins have already had that position.
        if (msg.message != win::WM_TIMER || msg.hwnd != winamp.hwnd()) continue;
        const int position = winamp.Position();
        if (!endMs && probe.Find()) {
            const int line = probe.CurrentLine();
            if (line >= 0 && line + 1 >= probe.LineCount()) endMs = position + kTailMs;
            if (line < 0 && position >= kTailMs) endMs = position;
        }
        if (endMs && position >= *endMs) {
            if (!winamp.Next()) break;
            // The next song starts with the given length again, or with none, so its end is worked
            // out anew.
            endMs = options.lengthMs;
        }
    }
    // The ticks stop before main tells the plug-ins to quit, and from here on Ctrl-C has its
    // default effect again.
    win::KillTimer(winamp.hwnd(), kWinampTimerId);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

std::string DefaultPluginFolder() {
    // The address of a function in this program identifies the program's own module, so the folder
    // does not depend on the current directory.
    const std::string program = win::ModuleFileNameOf(reinterpret_cast<const void*>(&RunClock));
    return std::filesystem::path(program).parent_path().append("Plugins").string();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Looked for before parsing, so help is printed even when the rest of the command line would
    // be refused.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
    }
    std::string error;
    std::optional<WinampOptions> options = ParseWinampOptions(args, error);
    if (options && options->pluginFolder.empty()) options->pluginFolder = DefaultPluginFolder();
    if (options) {
        for (std::string& song : options->songs) {
            // The loop walks a vector inside options, and reset() destroys it, so the check below
            // has to leave the loop before it advances.
            if (!MakeAbsolutePath(song, "song's", error)) options.reset();
            if (!options) break;
        }
    }
    if (options) {
        for (ScriptStep& step : options->steps) {
            if (!MakeAbsolutePath(step.snapshot, "snapshot's", error)) options.reset();
            if (!options) break;
        }
    }
    if (options && !MakeAbsolutePath(options->pluginFolder, "plug-in folder's", error)) {
        options.reset();
    }
    if (!options) {
        fprintf(stderr, "velo-winamp: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    ChooseLyricView(options->Scripted(), TakesSnapshots(options->steps), options->terminal);
    OutputRouting routing(options->verbose, "velo-winamp");

    WinampWindow winamp;
    if (!winamp.Create(options->songs)) {
        fprintf(stderr, "velo-winamp: the main window could not be made\n");
        return 1;
    }
    int rc = 0;
    {
        // Declared after winamp and in an inner block, so the plug-ins are unloaded while the main
        // window still exists and can be given back its old window procedure.
        PluginHost plugins;
        if (plugins.LoadAll(options->pluginFolder, winamp.hwnd()) == 0) {
            fprintf(stderr, "velo-winamp: no plug-in runs from %s\n",
                    options->pluginFolder.c_str());
        }
        if (options->config) plugins.ConfigAll();
        if (options->Scripted()) {
            rc = RunScripted(winamp, *options);
        } else {
            RunClock(winamp, *options);
        }
        // Quit comes before unloading because it calls into the plug-ins; the one in gen_velo.cpp
        // saves its settings through an engine that unloading releases.
        plugins.QuitAll();
        plugins.UnloadAll();
    }
    return rc;
}
