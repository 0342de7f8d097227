// velo-soak: a long session in one process, as a player drives the engine for hours:
// song changes over lyric folders and a big pack, then automatic online searches
// against a lyric-service simulator that answers well, slowly, wrongly or not at all.
// Prints the resident memory, the time per change and the searches' outcomes; exits 1
// when a check fails. bench/soak.sh runs it.
//   velo-soak BIN_DIR [--changes N] [--searches N] [--pack-entries N]
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/engine_binding.h"
#include "hosts/common/lyric_window_probe.h"
#include "hosts/common/output_routing.h"
#include "hosts/common/view_choice.h"
#include "testing/free_port.h"
#include "testing/temp_dir.h"
#include "tools/lyricsim_process.h"
#include "tools/zip_writer.h"
#include "velo/search_report.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFolders = 4;
constexpr int kSongsPerFolder = 500;
constexpr int kLinesPerLyric = 20;
// Resident memory may grow this much from the first tenth of the changes to the end.
constexpr double kMaxGrowth = 0.05;
// Each exchange with a service is cut off after this; a search makes a few of them.
constexpr int kExchangeTimeoutMs = 300;
// The most exchanges one automatic search makes: a connection and two requests for
// the XML service, two requests each for the query service and LRCLIB.
constexpr int kExchangesPerSearch = 7;
constexpr int kSearchSlackMs = 2000;
constexpr int kSearchBoundMs = kExchangesPerSearch * kExchangeTimeoutMs + kSearchSlackMs;

struct Options {
    std::string binDir;
    int changes = 10000;
    int searches = 1000;
    int packEntries = 100000;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return std::nullopt;
    Options o;
    // Absolute: the run makes that folder current, and starts the simulator from it after.
    o.binDir = std::filesystem::absolute(argv[1]).string();
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        char* end = nullptr;
        const long value = strtol(argv[i + 1], &end, 10);
        if (*end != '\0' || value < 1 || value > 10000000) return std::nullopt;
        if (name == "--changes") {
            o.changes = static_cast<int>(value);
        } else if (name == "--searches") {
            o.searches = static_cast<int>(value);
        } else if (name == "--pack-entries") {
            o.packEntries = static_cast<int>(value);
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 != 0 || o.changes < 10) return std::nullopt;
    return o;
}

std::string Numbered(const char* prefix, int n, int width) {
    char text[64];
    snprintf(text, sizeof text, "%s%0*d", prefix, width, n);
    return text;
}

struct Song {
    std::string title;
    std::string artist;
};

// Fixed-width numbers, so that no title is a part of another.
Song FolderSong(int n) {
    return {Numbered("Folder Song ", n, 5), Numbered("Folder Artist ", n % 97, 2)};
}
Song PackSong(int n) {
    return {Numbered("Pack Song ", n, 6), Numbered("Pack Artist ", n % 997, 3)};
}
Song OnlineSong(int n) {
    return {Numbered("Online Song ", n, 5), "Online Artist"};
}

std::string FileName(const Song& song) {
    return song.artist + " - " + song.title + ".lrc";
}

std::string Lyric(const Song& song) {
    std::string text = "[ti:" + song.title + "]\n[ar:" + song.artist + "]\n";
    for (int k = 0; k < kLinesPerLyric; ++k) {
        char tag[16];
        snprintf(tag, sizeof tag, "[%02d:%02d.50]", k * 4 / 60, k * 4 % 60);
        text += std::string(tag) + "line " + std::to_string(k) + " of " + song.title + "\n";
    }
    return text;
}

// The pack is written by a child process: zlib's state for each entry is taken from
// the top of the heap and given back, so with the heap's default trimming every entry
// faults its pages in anew, and the child may change that without changing how the
// measured process keeps its memory.
bool WritePack(const std::string& path, int count) {
    const pid_t child = fork();
    if (child == 0) {
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        std::vector<zipwrite::Entry> entries;
        entries.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const Song song = PackSong(i);
            entries.emplace_back(FileName(song), Lyric(song));
        }
        _exit(zipwrite::Write(path, entries) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The lyric folders, the pack, the simulator's lyrics, and settings naming them all,
// with the services on port.
bool WriteFixtures(const velotest::TempDir& dir, const Options& o, int port) {
    std::string ini = "[Velo 歌词同步显示]\nAUTO_DOWN=1\nDOWNLOAD_PATH=" + dir.File("down") +
                      "\nGC_PATH_NUM=" + std::to_string(kFolders + 1) + "\n";
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = "lyrics" + std::to_string(f);
        for (int i = 0; i < kSongsPerFolder; ++i) {
            const Song song = FolderSong(f * kSongsPerFolder + i);
            dir.Write(folder + "/" + FileName(song), Lyric(song));
        }
        ini += "GC_PATH" + std::to_string(f + 1) + "=000" + dir.File(folder) + "\n";
    }
    if (!WritePack(dir.File("pack.zip"), o.packEntries)) return false;
    ini += "GC_PATH" + std::to_string(kFolders + 1) + "=z00" + dir.File("pack.zip") + "\n";
    for (int i = 0; i < o.searches; ++i)
        dir.Write("served/" + FileName(OnlineSong(i)), Lyric(OnlineSong(i)));
    const std::string port_text = std::to_string(port);
    ini += "LRC_XML_HOST=127.0.0.1\nLRC_XML_PORT=" + port_text +
           "\nLRC_QUERY_HOST=127.0.0.1\nLRC_QUERY_PORT=" + port_text +
           "\nLRC_LRCLIB_URL=http://127.0.0.1:" + port_text + "\n";
    dir.Write("settings/winamp.ini", ini);
    std::filesystem::create_directories(dir.File("down"));
    return true;
}

// The whole process's resident memory in KB, as the kernel counts it.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
    }
    return -1;
}

struct Outcome {
    bool loaded = false;
    std::string kind;  // "000" for a folder's file, "z00..." for a pack's entry
    bool online = false;
};

void Collect(void* user, int index, const char* kind, const char*) {
    static_cast<std::vector<std::string>*>(user)->push_back(kind);
}

// One song change as a player reports it, with a few positions into the song.
Outcome ChangeSong(EngineBinding& binding, const std::string& path, const Song& song) {
    ILyricEngine* e = binding.engine;
    e->lpVtbl->SongChanged(e, path.c_str(), song.title.c_str(), song.artist.c_str());
    for (int ms : {1500, 9000, 30000}) e->lpVtbl->SetPosition(e, ms);
    std::vector<std::string> kinds;
    VeloSearchReport report{};
    report.candidate = Collect;
    report.user = &kinds;
    Outcome outcome;
    if (!binding.factory(VELO_REQUEST_SEARCH_REPORT, &report)) return outcome;
    outcome.loaded = report.lyricLoaded != 0;
    outcome.online = report.onlineSource[0] != '\0';
    if (report.loaded >= 0 && static_cast<size_t>(report.loaded) < kinds.size())
        outcome.kind = kinds[static_cast<size_t>(report.loaded)];
    return outcome;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Song changes alternating between a folder's song and a pack's; each must load its
// lyric from where it lies, and the view must show all of its lines.
bool RunChanges(EngineBinding& binding, const velotest::TempDir& dir, const Options& o) {
    LyricWindowProbe probe;
    if (!probe.Find()) {
        printf("FAILED: the engine made no lyric window\n");
        return false;
    }
    const int warmup = o.changes / 10;
    long rssWarm = 0;
    int wrong = 0;
    double slowest = 0;
    Clock::time_point measured{};
    for (int i = 0; i < o.changes; ++i) {
        const bool inPack = i % 2 == 1;
        // Strides that visit every folder song and spread over the whole pack.
        const int n = inPack ? static_cast<int>(i / 2 * 7919LL % o.packEntries)
                             : i / 2 % (kFolders * kSongsPerFolder);
        const Song song = inPack ? PackSong(n) : FolderSong(n);
        const Clock::time_point start = Clock::now();
        const Outcome got =
            ChangeSong(binding, dir.File("music/" + std::to_string(i) + ".mp3"), song);
        const double ms = Ms(Clock::now() - start);
        if (i >= warmup) slowest = std::max(slowest, ms);
        const bool right = got.loaded && !got.online &&
                           (inPack ? got.kind.rfind("z00", 0) == 0 : got.kind == "000") &&
                           probe.LineCount() == kLinesPerLyric;
        if (!right && ++wrong <= 5) {
            fprintf(stderr, "change %d (%s): loaded %d from '%s', view lines %d\n", i,
                    song.title.c_str(), got.loaded, got.kind.c_str(), probe.LineCount());
        }
        if (i + 1 == warmup) {
            rssWarm = ResidentKb();
            measured = Clock::now();
        }
    }
    const long rssEnd = ResidentKb();
    const double perChange = Ms(Clock::now() - measured) / (o.changes - warmup);
    const double growth = static_cast<double>(rssEnd - rssWarm) / static_cast<double>(rssWarm);
    printf(
        "song changes:     %d (half from %d lyric folders of %d files, half from a pack of %d)\n",
        o.changes, kFolders, kSongsPerFolder, o.packEntries);
    printf("RSS after %5d:  %ld KB\n", warmup, rssWarm);
    printf("RSS after %5d:  %ld KB  (%+.2f%%, limit %+.0f%%)\n", o.changes, rssEnd, growth * 100,
           kMaxGrowth * 100);
    printf("time per change:  %.3f ms (mean of changes %d..%d), longest %.1f ms\n", perChange,
           warmup + 1, o.changes, slowest);
    bool ok = true;
    if (wrong > 0) {
        printf("FAILED: %d changes did not show their lyric from where it lies\n", wrong);
        ok = false;
    }
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back on purpose, so the figure says nothing.
    printf("RSS growth not checked under AddressSanitizer\n");
#else
    if (growth > kMaxGrowth) {
        printf("FAILED: resident memory grew %.2f%% from change %d to %d\n", growth * 100, warmup,
               o.changes);
        ok = false;
    }
#endif
    return ok;
}

// How the simulator behaves in one phase of the searches.
struct Mode {
    const char* name;
    bool listening;  // false: no simulator, nothing takes the connection
    std::vector<std::string> faults;
    bool finds;  // every search of the phase must load its lyric
};

std::vector<Mode> Modes() {
    const std::string slow = std::to_string(kExchangeTimeoutMs / 3);
    const std::string stalled = std::to_string(kExchangeTimeoutMs * 7);
    return {
        {"answering", true, {}, true},
        {"slowly", true, {"--delay", slow}, false},
        {"status 500", true, {"--status", "500"}, false},
        {"garbage body", true, {"--huge", "300"}, false},
        {"cut body", true, {"--cut"}, false},
        {"body over cap", true, {"--huge", "9000000"}, false},
        {"stalled", true, {"--delay", stalled}, false},
        {"not listening", false, {}, false},
    };
}

bool RunSearches(EngineBinding& binding, const velotest::TempDir& dir, const Options& o, int port) {
    const std::vector<Mode> modes = Modes();
    printf(
        "online searches:  %d, each exchange cut off after %d ms, a search after %d ms at most\n",
        o.searches, kExchangeTimeoutMs, kSearchBoundMs);
    printf("  %-14s %6s %6s %11s\n", "service", "found", "none", "longest ms");
    bool ok = true;
    double longest = 0;
    const char* longestMode = "";
    int found = 0, searched = 0;
    for (size_t m = 0; m < modes.size(); ++m) {
        const Mode& mode = modes[m];
        const int count =
            static_cast<int>((m + 1) * static_cast<size_t>(o.searches) / modes.size()) -
            static_cast<int>(m * static_cast<size_t>(o.searches) / modes.size());
        std::unique_ptr<velotest::LyricSim> sim;
        if (mode.listening) {
            std::vector<std::string> args{dir.File("served"), "--port", std::to_string(port)};
            args.insert(args.end(), mode.faults.begin(), mode.faults.end());
            sim = std::make_unique<velotest::LyricSim>(args, o.binDir + "/velo-lyricsim");
            if (sim->port() != port) {
                printf("FAILED: the simulator did not start on port %d\n", port);
                return false;
            }
        }
        int modeFound = 0;
        double modeLongest = 0;
        for (int k = 0; k < count; ++k, ++searched) {
            const Clock::time_point start = Clock::now();
            const Outcome got =
                ChangeSong(binding, dir.File("music/online" + std::to_string(searched) + ".mp3"),
                           OnlineSong(searched));
            modeLongest = std::max(modeLongest, Ms(Clock::now() - start));
            if (got.loaded && got.online) ++modeFound;
        }
        printf("  %-14s %6d %6d %11.0f\n", mode.name, modeFound, count - modeFound, modeLongest);
        if (mode.finds && modeFound != count) {
            printf("FAILED: %d searches against a working service found nothing\n",
                   count - modeFound);
            ok = false;
        }
        if (modeLongest > longest) longest = modeLongest, longestMode = mode.name;
        found += modeFound;
    }
    printf("searches found:   %d, none: %d\n", found, searched - found);
    printf("longest search:   %.0f ms (%s)\n", longest, longestMode);
    if (longest > kSearchBoundMs) {
        printf("FAILED: a search took longer than %d ms\n", kSearchBoundMs);
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Each figure shows as soon as it is known: the run is long.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        fprintf(stderr,
                "usage: velo-soak BIN_DIR [--changes N (10 or more)] [--searches N] "
                "[--pack-entries N]\n");
        return 2;
    }
    velotest::TempDir dir;
    // A loopback port free now: the simulators of every phase listen on it in turn.
    const int port = velotest::DeadPort();
    if (port == 0 || !WriteFixtures(dir, *options, port)) {
        fprintf(stderr, "velo-soak: could not write the fixtures in %s\n", dir.path().c_str());
        return 1;
    }
    // Everything the engine keeps stays in the temp folder; nothing reaches a proxy.
    setenv("VELO_WINDIR", dir.File("settings").c_str(), 1);
    setenv("HOME", dir.File("home").c_str(), 1);
    setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    setenv("VELO_HTTP_TIMEOUT_MS", std::to_string(kExchangeTimeoutMs).c_str(), 1);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "DISPLAY", "WAYLAND_DISPLAY"}) {
        unsetenv(name);
    }
    // As velo play with steps: the lyric window exists and is read, nothing is shown.
    ChooseLyricView(true, false, false);
    if (chdir(options->binDir.c_str()) != 0) {
        fprintf(stderr, "velo-soak: no folder %s\n", options->binDir.c_str());
        return 2;
    }
    OutputRouting routing(false, "velo-soak");
    EngineBinding binding;
    if (!BindEngine(binding, reinterpret_cast<const void*>(&WriteFixtures))) {
        fprintf(stderr, "velo-soak: the engine library velocore0 could not be loaded from %s\n",
                options->binDir.c_str());
        return 1;
    }
    binding.engine->lpVtbl->Attach(binding.engine, binding.module, nullptr, 1);
    const bool changes = RunChanges(binding, dir, *options);
    const bool searches = RunSearches(binding, dir, *options, port);
    printf("RSS at the end:   %ld KB\n", ResidentKb());
    UnbindEngine(binding);
    return changes && searches ? 0 : 1;
}
