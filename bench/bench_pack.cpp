// The pack index over a pack of 100,000 deflated entries (a ZIP64 directory): how long
// a song change's search takes, how long a build takes, and what the index costs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/packs/pack_index.h"
#include "engine/packs/pack_index_internal.h"
#include "tag/tag_record.h"
#include "tools/zip_writer.h"

namespace {

constexpr int kEntries = 100000;

std::string EntryName(int i) {
    return "Artist " + std::to_string(i % 997) + " - Song Title " + std::to_string(i) + ".lrc";
}

// Written once per run in the temp folder.
const std::string& Pack() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "velo_bench_pack.zip").string();
        std::vector<zipwrite::Entry> entries;
        entries.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            entries.emplace_back(EntryName(i), "[00:01.00]line " + std::to_string(i) + "\n");
        }
        if (!zipwrite::Write(p, entries)) p.clear();
        return p;
    }();
    return path;
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

TagRecord Record(const char* title, const char* artist) {
    TagRecord r = BlankTagRecord();
    SetTagFieldNulPadded(r, kTagTitle, title);
    SetTagFieldNulPadded(r, kTagArtist, artist);
    return r;
}

void BM_BuildPackIndex(benchmark::State& state) {
    const std::vector<std::string> list{"z00" + Pack()};
    size_t bytes = 0;
    for (auto _ : state) {
        size_t before = HeapInUse();
        packs::PackIndex index;
        int n = packs::BuildPackIndex(list, index);
        bytes = HeapInUse() - before;
        benchmark::DoNotOptimize(n);
    }
    state.counters["index_MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_BuildPackIndex)->Unit(benchmark::kMillisecond);

// A title found in one entry; a title in none, which falls back to the hyphen rule;
// and a title with a wildcard character, which takes the general matcher.
void BM_SearchPackIndex(benchmark::State& state) {
    static const bool built = [] {
        StartPackIndexBuild({"z00" + Pack()});
        return VisitPackIndex([](const std::string&, std::string_view) {}) == kEntries;
    }();
    if (!built) {
        state.SkipWithError("the pack index was not built");
        return;
    }
    static const char* const kTitles[][2] = {
        {"Song Title 76543", "Artist 771"}, {"No Such Song", "Nobody"}, {"Song T?tle 7654", ""}};
    const TagRecord record = Record(kTitles[state.range(0)][0], kTitles[state.range(0)][1]);
    int found = 0;
    for (auto _ : state) {
        CandidateList candidates;
        found = SearchPackIndex(record.data(), candidates);
        benchmark::DoNotOptimize(candidates);
    }
    state.counters["candidates"] = found;
}
BENCHMARK(BM_SearchPackIndex)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
