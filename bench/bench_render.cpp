// RenderLyric into a 900 x 200 DC, as a host's drawing surface or a wide lyric view
// repaints it at every position report. Target: at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <QImage>

#include <string>

#include "engine/base/text_field.h"
#include "engine/ui/render.h"
#include "platform/qt/gdi_qt.h"

namespace {

void BM_RenderLyric(benchmark::State& state) {
    SetRenderResourceFolder(VELO_BENCH_BIN_DIR);
    LrcDocument doc;
    for (int i = 0; i < 60; ++i) {
        LrcLine& line = doc.lines[doc.lineCount++];
        line.timeMs = i * 3000;
        CopyField(line.text, sizeof line.text,
                  "第" + std::to_string(i) + "行 故事的小黄花 从出生那年就飘着 line");
    }
    doc.loaded = state.range(0);
    QImage image(900, 200, QImage::Format_RGB32);
    win::UniqueDC dc(win::CreateDCForImage(&image));
    const RECT area{0, 0, 900, 200};
    int line = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderLyric(line, -1, nullptr, area, dc.get(), doc));
        line = (line + 1) % doc.lineCount;
    }
}
BENCHMARK(BM_RenderLyric)->Arg(1)->Arg(0)->ArgName("loaded")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
