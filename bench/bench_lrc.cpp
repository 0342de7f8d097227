// Parsing a full lyric and picking the line for a position.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/lyric/lrc_document.h"

namespace {

enum class Order { kReversed, kInOrder };

// bench/lrc_regex.py builds the same text for its side of the comparison.
std::string Lyric256(Order order = Order::kReversed) {
    std::string text = "[ti:Bench]\n[ar:Velo]\n[offset:120]\n";
    // Reversed, the sort has the most work to do; in order, none.
    for (int n = 0; n < 256; ++n) {
        int i = order == Order::kReversed ? 255 - n : n;
        int ms = i * 1500;
        char tag[32];
        snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60, ms / 10 % 100);
        text += std::string(tag) + "A line of the lyric number " + std::to_string(i) + " 歌词\r\n";
    }
    return text;
}

void BM_ParseLrc256Lines(benchmark::State& state, Order order) {
    const std::string text = Lyric256(order);
    auto doc = std::make_unique<LrcDocument>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseLrc(*doc, text.data(), static_cast<int>(text.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK_CAPTURE(BM_ParseLrc256Lines, reversed, Order::kReversed);
BENCHMARK_CAPTURE(BM_ParseLrc256Lines, in_order, Order::kInOrder);

void BM_LineAt(benchmark::State& state) {
    const std::string text = Lyric256();
    auto doc = std::make_unique<LrcDocument>();
    ParseLrc(*doc, text.data(), static_cast<int>(text.size()));
    int position = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LineAt(*doc, position));
        position = (position + 7919) % (256 * 1500);
    }
}
BENCHMARK(BM_LineAt);

}  // namespace

BENCHMARK_MAIN();
