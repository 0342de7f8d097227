// Loading and saving the settings of a host with 4,096 search folders.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kFolders = 4096;

// A settings folder whose file holds count search folders (about 160 KB for 4,096).
class SettingsFolder {
  public:
    explicit SettingsFolder(const std::string& count) {
        setenv("VELO_WINDIR", dir_.path().c_str(), 1);
        std::string ini = "[Winamp]\noutname=out_wave.dll\n\n[Velo 歌词同步显示]\nBEN=1\n";
        ini += "GC_PATH_NUM=" + count + "\n";
        for (int i = 1; i <= kFolders; ++i) {
            ini += "GC_PATH" + std::to_string(i) + "=000/home/user/music/lyrics/folder number " +
                   std::to_string(i) + "\n";
        }
        dir_.Write("winamp.ini", ini);
    }
    ~SettingsFolder() { unsetenv("VELO_WINDIR"); }

  private:
    velotest::TempDir dir_;
};

void BM_LoadSettings4096Folders(benchmark::State& state) {
    SettingsFolder folder(std::to_string(kFolders));
    for (auto _ : state) {
        LoadSettings();
        benchmark::DoNotOptimize(settings::State().searchList.data());
    }
    state.counters["entries"] = static_cast<double>(settings::State().searchList.size());
}
BENCHMARK(BM_LoadSettings4096Folders)->Unit(benchmark::kMillisecond);

// A count no file can honour: the read stops at the entries a list may hold.
void BM_LoadSettingsJunkCount(benchmark::State& state) {
    SettingsFolder folder("2147483647");
    for (auto _ : state) LoadSettings();
}
BENCHMARK(BM_LoadSettingsJunkCount)->Unit(benchmark::kMillisecond);

// Each save changes a setting, so each rewrites the whole file on disk, flushed.
void BM_SaveSettings4096Folders(benchmark::State& state) {
    SettingsFolder folder(std::to_string(kFolders));
    LoadSettings();
    int on = 0;
    for (auto _ : state) {
        SetAutoDownload(on ^= 1);
        SaveSettings();
    }
}
BENCHMARK(BM_SaveSettings4096Folders)->Unit(benchmark::kMillisecond);

// What a host saves at exit when nothing changed: the file is left as it is.
void BM_SaveUnchangedSettings4096Folders(benchmark::State& state) {
    SettingsFolder folder(std::to_string(kFolders));
    LoadSettings();
    SaveSettings();
    for (auto _ : state) SaveSettings();
}
BENCHMARK(BM_SaveUnchangedSettings4096Folders)->Unit(benchmark::kMillisecond);

// The settings work of one play with the usual small file: a load at attach and a
// save at exit that changes nothing.
void BM_LoadAndSaveUnchangedSettings(benchmark::State& state) {
    velotest::TempDir dir;
    setenv("VELO_WINDIR", dir.path().c_str(), 1);
    LoadSettings();
    SaveSettings();
    for (auto _ : state) {
        LoadSettings();
        SaveSettings();
    }
    unsetenv("VELO_WINDIR");
}
BENCHMARK(BM_LoadAndSaveUnchangedSettings)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
