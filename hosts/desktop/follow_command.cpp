// velo follow: the lyric of whatever an MPRIS player on the session bus plays.
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hosts/common/engine_binding.h"
#include "hosts/common/lyric_window_probe.h"
#include "hosts/common/output_routing.h"
#include "hosts/common/view_choice.h"
#include "hosts/desktop/autostart.h"
#include "hosts/desktop/follow_event_loop.h"
#include "hosts/desktop/follow_module.h"
#include "hosts/desktop/follow_options.h"
#include "hosts/desktop/mpris_players.h"
#include "hosts/desktop/song_tags.h"
#include "hosts/desktop/usage.h"
#include "platform/win/diagnostics.h"
#include "platform/win/window.h"
#include "velo/lyric_window.h"

namespace {

constexpr int kReportMs = 100;
// A player fills in a new track's details in a burst (its file name as the title
// first, the tags a moment later): the song is reported once the burst is over, so
// the engine searches once, and not for a file name.
constexpr int kSongSettleMs = 150;

// Reports the followed player's songs and positions to the engine.
class FollowSession {
  public:
    FollowSession(ILyricEngine* engine, const FollowOptions& options, FollowEventLoop& loop)
        : engine_(engine),
          options_(options),
          players_(
              QDBusConnection::sessionBus(), options.player,
              {[this] { SongChanged(); }, [this] { ClockChanged(); }, [&loop] { loop.Quit(); }}) {
        reports_.setInterval(kReportMs);
        reports_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&reports_, &QTimer::timeout, [this] { Report(); });
        songSettle_.setSingleShot(true);
        songSettle_.setInterval(kSongSettleMs);
        QObject::connect(&songSettle_, &QTimer::timeout, [this] { ReportSong(); });
    }

    bool Start(std::string& error) { return players_.Start(error); }

  private:
    void SongChanged() {
        reports_.stop();
        songSettle_.start();
    }

    void ReportSong() {
        // The engine may wait inside a call and let the bus's news in meanwhile.
        if (inEngine_) {
            songSettle_.start();
            return;
        }
        const MprisPlayers::Song* song = players_.FollowedSong();
        // A player with nothing loaded names no file and no title: nothing to look for.
        if (!song || (song->path.empty() && song->title.empty())) {
            songReported_ = false;
            return;
        }
        // A player that gives no title or artist leaves them to the file's tags; one
        // that has not read them yet gives the file's name as the title.
        SongTags tags{song->title, song->artist};
        if (!song->path.empty() && song->path[0] == '/') {
            const std::string file = song->path.substr(song->path.rfind('/') + 1);
            const bool named = tags.title == file || tags.title == file.substr(0, file.rfind('.'));
            tags = ReportedSongTags(song->path, named ? "" : tags.title, tags.artist);
        }
        // The same song told again (its tags read at last, say) is no new song.
        if (songReported_ && reported_.path == song->path && reported_.title == tags.title &&
            reported_.artist == tags.artist) {
            ClockChanged();
            return;
        }
        win::WriteDiagnosticLine("follow: " + players_.FollowedName() + " plays " + song->path);
        inEngine_ = true;
        engine_->lpVtbl->SongChanged(engine_, song->path.c_str(), tags.title.c_str(),
                                     tags.artist.c_str());
        inEngine_ = false;
        reported_ = {song->path, tags.title, tags.artist};
        newSong_ = true;
        songReported_ = true;
        ClockChanged();
    }

    void ClockChanged() {
        // Until its song is reported, a player's position means nothing to the engine.
        if (songSettle_.isActive() || !songReported_) {
            reports_.stop();
            return;
        }
        const PositionClock* clock = players_.FollowedClock();
        // A jump or a pause shows at once; between them the timer runs only while playing.
        Report();
        if (clock && clock->Running()) {
            if (!reports_.isActive()) reports_.start();
        } else {
            reports_.stop();
        }
    }

    void Report() {
        const PositionClock* clock = players_.FollowedClock();
        if (!clock || inEngine_) return;
        const long long at = clock->PositionMs(PositionClock::Time::clock::now()) + options_.leadMs;
        const int position = static_cast<int>(std::clamp<long long>(at, 0, INT_MAX));
        inEngine_ = true;
        engine_->lpVtbl->SetPosition(engine_, position);
        inEngine_ = false;
        if (!options_.blocks || !probe_.Find()) return;
        const int line = probe_.CurrentLine();
        if (newSong_ || line != shownLine_) probe_.PrintBlock(position);
        newSong_ = false;
        shownLine_ = line;
    }

    ILyricEngine* engine_;
    const FollowOptions& options_;
    MprisPlayers players_;
    QTimer reports_;
    QTimer songSettle_;
    LyricWindowProbe probe_;
    int shownLine_ = -1;
    bool newSong_ = false;
    bool inEngine_ = false;
    bool songReported_ = false;  // the followed player's song, as reported_ holds
    MprisPlayers::Song reported_;
};

// Closing the lyric window ends velo follow, as closing a program's window does; the
// window itself only hides, as it does in every host.
class LyricWindowCloseWatch {
  public:
    LyricWindowCloseWatch() {
        LyricWindowProbe probe;
        if (!probe.Find()) return;
        window_ = probe.window;
        sOldProc = reinterpret_cast<win::WNDPROC>(win::SetWindowLongPtr(
            window_, win::GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
    }
    ~LyricWindowCloseWatch() {
        if (window_ && win::IsWindow(window_) &&
            win::GetWindowLongPtr(window_, win::GWLP_WNDPROC) ==
                reinterpret_cast<LONG_PTR>(&WindowProc)) {
            win::SetWindowLongPtr(window_, win::GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sOldProc));
        }
    }
    LyricWindowCloseWatch(const LyricWindowCloseWatch&) = delete;
    LyricWindowCloseWatch& operator=(const LyricWindowCloseWatch&) = delete;

  private:
    static LRESULT VELO_STDCALL WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        const LRESULT result = win::CallWindowProc(sOldProc, hwnd, msg, wParam, lParam);
        if (msg == win::WM_CLOSE) QCoreApplication::quit();
        return result;
    }

    static inline win::WNDPROC sOldProc = nullptr;
    HWND window_ = nullptr;
};

// The bar opens as the menu item opens it, by the lyric window's command.
void ShowOverlay() {
    LyricWindowProbe probe;
    if (probe.Find()) probe.SendCommand(VELO_CMD_OVERLAY);
    HWND bar = win::FindWindow(VELO_OVERLAY_CLASS, nullptr);
    if (bar && win::IsWindowVisible(bar)) {
        win::WriteDiagnosticLine("follow: the desktop overlay shows");
    } else {
        fprintf(stderr, "velo: the desktop overlay could not be opened\n");
    }
}

int Follow(const std::vector<std::string>& args, const std::string& program) {
    std::string error;
    std::optional<FollowOptions> options = ParseFollowOptions(args, error);
    if (!options) return UsageError("follow", error);
    if (options->autostart) {
        if (!SetAutostart(*options->autostart, program, error)) {
            fprintf(stderr, "velo: %s: %s\n", AutostartEntryPath().c_str(), error.c_str());
            return 1;
        }
        printf("autostart %s: %s\n", *options->autostart ? "on" : "off",
               AutostartEntryPath().c_str());
        return 0;
    }
    // The blocks are what the window shows; no view draws over them.
    ChooseLyricView(options->blocks, false, options->terminal);
    const char* view = getenv("VELO_VIEW");
    const bool qtView = view && strcmp(view, "qt") == 0;
    if (options->overlay && !qtView) {
        fprintf(stderr,
                "velo: --overlay shows on a desktop, and there is none here (no DISPLAY or "
                "WAYLAND_DISPLAY, or VELO_VIEW chooses another view)\n");
        return 1;
    }

    // The bus needs Qt's event loop, which needs an application object; without a
    // lyric window of Qt's own, a core application is enough.
    int argc = 1;
    char name[] = "velo";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (qtView) {
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
        fprintf(stderr, "velo: no session bus to follow players on: %s\n",
                QDBusConnection::sessionBus().lastError().message().toUtf8().constData());
        return 1;
    }

    OutputRouting routing(options->verbose);
    EngineBinding binding;
    if (!BindEngine(binding, reinterpret_cast<const void*>(&Follow))) {
        fprintf(stderr, "velo: the engine library velocore0 could not be loaded\n");
        return 1;
    }
    ILyricEngine* e = binding.engine;
    e->lpVtbl->Attach(e, binding.module, nullptr, 1);
    if (options->overlay) ShowOverlay();
    int rc = 0;
    {
        LyricWindowCloseWatch closeWatch;
        FollowEventLoop loop;
        FollowSession session(e, *options, loop);
        if (!session.Start(error) || !loop.Run()) {
            fprintf(stderr, "velo: %s\n", error.empty() ? "no signal pipe" : error.c_str());
            rc = 1;
        }
    }
    e->lpVtbl->SaveSettings(e);
    UnbindEngine(binding);
    return rc;
}

}  // namespace

int velo_follow(int argc, const char* const* argv, const char* program) {
    return Follow(std::vector<std::string>(argv, argv + argc), program);
}
