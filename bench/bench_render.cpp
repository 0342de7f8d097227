// RenderLyric into a 900 x 200 DC, as a host's drawing surface or a wide lyric view
// repaints it. Targets: at most 1 ms per frame as the lines stand, at most 2 ms with
// the smooth display (word fill, translations, a glide); and with the smooth display a
// lyric view draws nothing between two line changes once the glide has ended.
#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <string>
#include <thread>

#include "engine/base/text_field.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_view.h"
#include "engine/ui/render.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

constexpr int kLines = 60;
constexpr int kLineMs = 3000;

// mm:ss.xx for a time in milliseconds.
std::string Tag(int ms) {
    char tag[16];
    snprintf(tag, sizeof tag, "%02d:%02d.%02d", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
    return tag;
}

// Lines of four words sung in the first two seconds of their three, each with a
// translation.
std::string WordLyric() {
    std::string lrc;
    const char* words[] = {"故事的", "小黄花", "从出生那年", "就飘着"};
    for (int i = 0; i < kLines; ++i) {
        const int at = i * kLineMs;
        lrc += "[" + Tag(at) + "]";
        for (int w = 0; w < 4; ++w) lrc += "<" + Tag(at + w * 500) + ">" + words[w];
        lrc += "<" + Tag(at + 2000) + ">\n";
        lrc += "[" + Tag(at) + "]the story's little yellow flower " + std::to_string(i) + "\n";
    }
    return lrc;
}

void BM_RenderLyric(benchmark::State& state) {
    SetRenderResourceFolder(VELO_BENCH_BIN_DIR);
    LrcDocument doc;
    for (int i = 0; i < kLines; ++i) {
        LrcLine& line = doc.lines[doc.lineCount++];
        line.timeMs = i * kLineMs;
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

// A frame of the smooth display: the current line part sung, translations under the
// lines, and the column half way through a glide.
void BM_RenderSmooth(benchmark::State& state) {
    SetRenderResourceFolder(VELO_BENCH_BIN_DIR);
    SetSmoothDisplay(1);
    const std::string lrc = WordLyric();
    lyric::ParseIntoCurrent(lrc.data(), static_cast<int>(lrc.size()));
    const LrcDocument& doc = lyric::State().doc;
    QImage image(900, 200, QImage::Format_RGB32);
    win::UniqueDC dc(win::CreateDCForImage(&image));
    const RECT area{0, 0, 900, 200};
    int positionMs = 0;
    for (auto _ : state) {
        const int line = LineAt(doc, positionMs);
        const int entry = line / 2;
        const ColumnGlide glide{true, entry - 0.5};
        benchmark::DoNotOptimize(
            RenderLyric(line, positionMs, nullptr, area, dc.get(), doc, glide));
        positionMs = (positionMs + 16) % (kLines * kLineMs);
    }
    SetSmoothDisplay(0);
}
BENCHMARK(BM_RenderSmooth)->Unit(benchmark::kMicrosecond);

// Paints a view gets: counted in its window procedure.
int gPaints = 0;
win::WNDPROC gViewProc = nullptr;
LRESULT VELO_STDCALL CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_ERASEBKGND) ++gPaints;
    return win::CallWindowProc(gViewProc, hwnd, msg, wParam, lParam);
}

// Handles this thread's messages (the glide's timer among them) for ms.
void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The lyric view of a 900 x 200 window fed position reports ten times a second, as
// a host does, through a line change each: the paints of the glide, of the reports
// while the line is sung (the fill moves) and of those after it is sung through,
// which change nothing and so paint nothing.
void BM_ViewPaintsPerLineChange(benchmark::State& state) {
    SetRenderResourceFolder(VELO_BENCH_BIN_DIR);
    SetSmoothDisplay(1);
    const std::string lrc = WordLyric();
    lyric::ParseIntoCurrent(lrc.data(), static_cast<int>(lrc.size()));
    const LrcDocument& doc = lyric::State().doc;
    HWND parent = win::CreateWindowEx(0, "Static", "", win::WS_VISIBLE, 0, 0, 900, 200, nullptr,
                                      nullptr, nullptr, nullptr);
    CLyricView view;
    view.Create(parent, 0, 0, 900, 200);
    win::AttachWindowSurface(view.hwnd());
    gViewProc = reinterpret_cast<win::WNDPROC>(win::SetWindowLongPtr(
        view.hwnd(), win::GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    view.SetLyric("", 0, 1);  // the first report shows its line at once
    int glidePaints = 0, fillPaints = 0, idlePaints = 0, idleReports = 0, changes = 0;
    int entry = 1;
    // Paints of the reports from fromMs to toMs into the current line.
    auto reports = [&](int start, int fromMs, int toMs, int* reported) {
        gPaints = 0;
        for (int ms = fromMs; ms <= toMs; ms += 100) {
            view.SetLyric("", LineAt(doc, start + ms), start + ms);
            Pump(0);
            if (reported) ++*reported;
        }
        return gPaints;
    };
    for (auto _ : state) {
        const int start = entry * kLineMs;
        gPaints = 0;
        view.SetLyric("", LineAt(doc, start + 1), start + 1);
        Pump(static_cast<int>(kGlideMs) + 100);
        glidePaints += gPaints;
        fillPaints += reports(start, 100, 2000, nullptr);  // the words are sung until 2 s
        idlePaints += reports(start, 2100, kLineMs - 100, &idleReports);
        ++changes;
        entry = entry % (kLines - 2) + 1;
    }
    state.counters["glide_paints"] = glidePaints / static_cast<double>(changes);
    state.counters["fill_paints"] = fillPaints / static_cast<double>(changes);
    state.counters["idle_reports"] = idleReports;
    state.counters["idle_paints"] = idlePaints;
    win::DetachWindowSurface(view.hwnd());
    view.Detach();
    win::DestroyWindow(parent);
    SetSmoothDisplay(0);
}
BENCHMARK(BM_ViewPaintsPerLineChange)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
