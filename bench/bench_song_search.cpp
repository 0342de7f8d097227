// The lyric folders' search of a song change over four folders of 5,000 lyric files
// each, beside a plain readdir walk of the same folders (the floor: every name read
// once). The target: the search within 2x of the walk.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/finder/local_search.h"

namespace {

// Builds the folder tree in its constructor and deletes it in its destructor. The process id in
// the root's name keeps runs going on at the same time apart.
struct Folders {
    Folders() {
        root = std::filesystem::temp_directory_path() /
               ("velo_bench_search_" + std::to_string(getpid()));
        for (int d = 0; d < 4; ++d) {
            std::filesystem::path folder = root / ("lyrics" + std::to_string(d));
            std::filesystem::create_directories(folder);
            for (int i = 0; i < 5000; ++i) {
                std::string name = "Artist " + std::to_string(i % 997) + " - Song Title " +
                                   std::to_string(d * 5000 + i) + ".lrc";
                // Replaces the name rather than adding a file, so a folder still gets 5,000. It
                // holds for i = 7, 2007 and 4007: three files a folder, twelve in all, with the
                // extension in capitals.
                if (i % 2000 == 7) name = "Artist " + std::to_string(i) + " - Evening Rain.LRC";
                // The temporary stream closes at the end of the statement, so open descriptors
                // don't pile up over 20,000 files.
                std::ofstream(folder / name) << "[00:01.00]line\n";
            }
            paths.push_back(folder.string());
        }
    }
    ~Folders() {
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // process from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    std::vector<std::string> paths;
};

const Folders& TheFolders() {
    // Built on the first call, then shared by both benchmarks and removed at normal exit.
    static Folders folders;
    return folders;
}

void BM_FolderSearch(benchmark::State& state) {
    TagRecord record = BlankTagRecord();
    SetTagFieldNulPadded(record, kTagTitle, "Evening Rain");
    SetTagFieldNulPadded(record, kTagArtist, "Artist");
    for (auto _ : state) {
        // A new list each round, so none starts with the candidates of the round before.
        CandidateList candidates;
        for (const std::string& folder : TheFolders().paths)
            FolderSearch(folder, record, candidates);
        benchmark::DoNotOptimize(candidates.data());
    }
}
BENCHMARK(BM_FolderSearch)->Unit(benchmark::kMillisecond);

void BM_ReaddirWalk(benchmark::State& state) {
    for (auto _ : state) {
        size_t names = 0;
        for (const std::string& folder : TheFolders().paths) {
            DIR* dir = opendir(folder.c_str());
            while (dirent* e = readdir(dir)) names += e->d_name[0] != 0;
            closedir(dir);
        }
        // Using the total keeps the compiler from dropping the reads of the names.
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_ReaddirWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
