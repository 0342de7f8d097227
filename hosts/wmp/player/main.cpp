// velo-wmp: a simulated media player for the UI plug-ins and effects registered under
// its registry keys. It plays a playlist on a clock (no sound), shows the effect's
// frames in its visualization area at 20 a second, and gives each UI plug-in a host
// window whose timer ticks it. With --at steps it is scripted: each step sets the
// clock, ticks every UI plug-in once, renders one frame and prints what the lyric
// window shows.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/absolute_path.h"
#include "hosts/common/lyric_window_probe.h"
#include "hosts/common/output_routing.h"
#include "hosts/common/view_choice.h"
#include "hosts/desktop/follow_event_loop.h"
#include "hosts/wmp/player/player_window.h"
#include "hosts/wmp/player/playlist.h"
#include "hosts/wmp/player/plugin_host.h"
#include "hosts/wmp/player/plugin_registry.h"
#include "hosts/wmp/player/simulated_core.h"
#include "hosts/wmp/player/wmp_options.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// The visualization area of the scripted mode and of a run without a display.
constexpr int kAreaWidth = 400;
constexpr int kAreaHeight = 200;
constexpr int kFrameMs = 50;
// When the song's length is unknown it ends this long after its last lyric line
// (or after this long when no lyric shows at all).
constexpr int kTailMs = 5000;
constexpr int kWindowGap = 8;

constexpr const char* kUsage =
    "usage: velo-wmp [--effect NAME] [--title T] [--author A] [--length MS] [--verbose] SONG...\n"
    "       velo-wmp [--effect NAME] SONG... --at MS [--snapshot FILE] [--key K]\n"
    "                [--click X,Y[,right]] [--next] [--command ID] ...\n"
    "       velo-wmp --list\n"
    "Plays SONG... in a simulated media player with every registered UI plug-in and, with\n"
    "--effect, the effect registered as NAME in its visualization area. --at sets the\n"
    "play position (ms), ticks each UI plug-in once, renders one frame and prints what\n"
    "the lyric window shows; --snapshot writes that frame as a PNG file; --key types a\n"
    "character; --click clicks the visualization area; --next opens the next song.\n"
    "--list prints the registered UI plug-ins and effects.\n";

// The playlist as the core shows it: opening an item makes it the current media,
// puts the clock at 0 and tells the plug-ins it is open.
class Playlist {
  public:
    Playlist(SimulatedCore& player, std::vector<PlaylistEntry> entries)
        : player_(player), entries_(std::move(entries)) {}

    void Open(int index) {
        index_ = index;
        player_.SetMedia(MediaOf(entries_[static_cast<size_t>(index)]));
        player_.SetPosition(0.0);
        player_.FireOpenStateChange(wmposMediaOpen);
    }
    // False after the last item.
    bool Next() {
        if (index_ + 1 >= static_cast<int>(entries_.size())) return false;
        Open(index_ + 1);
        return true;
    }
    int index() const { return index_; }
    const std::vector<PlaylistEntry>& entries() const { return entries_; }

  private:
    SimulatedCore& player_;
    std::vector<PlaylistEntry> entries_;
    int index_ = 0;
};

void SetClock(SimulatedCore& player, int positionMs) {
    player.SetPosition(positionMs / 1000.0);
}

// Hands on what is waiting. Time stands still between the scripted steps, so the
// UI plug-ins' own timers give no ticks: each step gives exactly one.
void HandPending(const PluginHost& host) {
    MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) break;
        if (msg.message == win::WM_TIMER && host.IsPluginWindow(msg.hwnd)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

int RunScripted(PluginHost& host, SimulatedCore& player, Playlist& playlist,
                const WmpOptions& options) {
    HandPending(host);
    QImage image(kAreaWidth, kAreaHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    LyricWindowProbe probe;
    int rc = 0;
    for (const WmpStep& step : options.steps) {
        if (!step.shared) {
            const ClickStep& c = step.click;
            const HRESULT down = host.WindowMessage(ButtonMessage(c.right, true, c.x, c.y));
            const HRESULT up = host.WindowMessage(ButtonMessage(c.right, false, c.x, c.y));
            HandPending(host);
            printf("click %d,%d%s: down %s, up %s\n", c.x, c.y, c.right ? " right" : "",
                   StatusText(down).c_str(), StatusText(up).c_str());
            fflush(stdout);
            continue;
        }
        const ScriptStep& s = *step.shared;
        probe.Find();
        switch (s.kind) {
            case ScriptStep::Position: {
                SetClock(player, s.value);
                host.Tick();
                HandPending(host);
                std::string more;
                if (host.HasEffect()) {
                    const HRESULT hr = host.Render(image);
                    more += "effect: " + options.effect +
                            (hr == S_OK ? std::string() : " render " + StatusText(hr)) + "\n";
                    HandPending(host);
                }
                if (!s.snapshot.empty()) {
                    if (image.save(QString::fromStdString(s.snapshot), "PNG")) {
                        more += "snapshot: " + s.snapshot + "\n";
                    } else {
                        fprintf(stderr, "velo-wmp: the picture could not be written to %s\n",
                                s.snapshot.c_str());
                        rc = 1;
                    }
                }
                probe.Find();
                probe.PrintBlock(s.value, more);
                break;
            }
            case ScriptStep::Key:
                player.FireKeyPress(static_cast<SHORT>(s.value));
                HandPending(host);
                break;
            case ScriptStep::Next:
                playlist.Next();
                HandPending(host);
                break;
            case ScriptStep::Command:
                probe.SendCommand(s.value);
                HandPending(host);
                break;
        }
    }
    return rc;
}

// Plays on the clock until the last item ends, the window closes or a signal comes.
void RunClock(PluginHost& host, SimulatedCore& player, Playlist& playlist,
              const WmpOptions& options, bool withWindow) {
    FollowEventLoop loop;
    std::unique_ptr<PlayerWindow> window;
    QImage offscreen(kAreaWidth, kAreaHeight, QImage::Format_RGB32);
    if (withWindow) {
        std::vector<std::string> titles;
        for (const PlaylistEntry& e : playlist.entries()) {
            titles.push_back(e.author.empty() ? e.title : e.title + " - " + e.author);
        }
        window = std::make_unique<PlayerWindow>(titles);
        VisualizationArea* area = window->area();
        area->onMouse = [&host](const MouseMessage& mouse) { host.WindowMessage(mouse); };
        area->onResize = [&host](int width, int height) {
            host.ResizeVisualization(width, height);
        };
        window->onKey = [&player](char16_t key) { player.FireKeyPress(static_cast<SHORT>(key)); };
        window->onClose = [&loop] { loop.Quit(); };
        window->ShowItem(playlist.index());
        // A UI plug-in's lyric window is already up: the player opens below it, so that
        // where no window manager places windows neither covers the other.
        LyricWindowProbe lyricWindow;
        RECT lyricRect{};
        if (lyricWindow.Find() && win::IsWindowVisible(lyricWindow.window) &&
            win::GetWindowRect(lyricWindow.window, &lyricRect)) {
            window->move(lyricRect.left, lyricRect.bottom + kWindowGap);
        }
        window->show();
    }
    QElapsedTimer clock;
    clock.start();
    std::optional<int> endMs = options.lengthMs;
    LyricWindowProbe probe;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const int position = static_cast<int>(clock.elapsed());
        SetClock(player, position);
        QImage& image = window ? window->area()->image() : offscreen;
        host.Render(image);
        if (window) {
            window->area()->update();
            window->ShowClock(position);
        }
        if (!endMs && probe.Find()) {
            const int line = probe.CurrentLine();
            if (line >= 0 && line + 1 >= probe.LineCount()) endMs = position + kTailMs;
            if (line < 0 && position >= kTailMs) endMs = position;
        }
        if (endMs && position >= *endMs) {
            if (!playlist.Next()) {
                frames.stop();
                loop.Quit();
                return;
            }
            clock.restart();
            endMs = options.lengthMs;
            if (window) window->ShowItem(playlist.index());
        }
    });
    frames.start(kFrameMs);
    if (!loop.Run()) fprintf(stderr, "velo-wmp: signals can't end the play\n");
}

int ListPlugins() {
    for (const RegisteredPlugin& p : RegisteredUiPlugins()) {
        printf("UI plug-in %s: %s\n", p.classId.c_str(), p.name.c_str());
    }
    for (const RegisteredPlugin& p : RegisteredEffects()) {
        printf("effect %s %s: %s\n", p.key.c_str(), p.classId.c_str(), p.name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
    }
    std::string error;
    std::optional<WmpOptions> options = ParseWmpOptions(args, error);
    if (options) {
        for (std::string& song : options->songs) {
            if (!MakeAbsolutePath(song, "song's", error)) options.reset();
            if (!options) break;
        }
    }
    if (options) {
        for (WmpStep& step : options->steps) {
            if (step.shared && !MakeAbsolutePath(step.shared->snapshot, "snapshot's", error)) {
                options.reset();
                break;
            }
        }
    }
    if (!options) {
        fprintf(stderr, "velo-wmp: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options->list) return ListPlugins();

    const bool scripted = options->Scripted();
    const bool withWindow = !scripted && HasDisplay();
    // The frames are drawn off screen in a scripted run, the same with a display or without.
    if (scripted) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ChooseLyricView(scripted, false, false);
    OutputRouting routing(options->verbose, "velo-wmp");

    // The window's application comes before any plug-in, which may show windows too.
    std::unique_ptr<QApplication> application;
    if (withWindow) {
        application = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    } else if (!win::EnsureGuiApplication()) {
        fprintf(stderr, "velo-wmp: no drawing without a Qt application\n");
        return 1;
    }

    SimulatedCore player;
    Playlist playlist(player, MakePlaylist(options->songs, options->title, options->author));
    int rc = 0;
    {
        PluginHost host(player);
        if (!host.MakeWindows(kAreaWidth, kAreaHeight)) {
            fprintf(stderr, "velo-wmp: the player's windows could not be made\n");
            return 1;
        }
        if (!options->effect.empty() && !host.LoadEffect(options->effect, error)) {
            fprintf(stderr, "velo-wmp: %s\n", error.c_str());
            return 1;
        }
        host.LoadUiPlugins();
        playlist.Open(0);
        if (scripted) {
            rc = RunScripted(host, player, playlist, *options);
        } else {
            RunClock(host, player, playlist, *options, withWindow);
        }
        host.Unload();
    }
    return rc;
}
