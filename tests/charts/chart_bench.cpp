// A chart of 10,000 points: plotting the curve with cross markers (and letting Tk draw it), and
// stepping the tooltip along it with the arrow-key handler. Needs a display: run it under
// xvfb-run -a.
#include <benchmark/benchmark.h>

#include "charts/view/chart.h"
#include "tk/interp.h"
#include "tk/main_thread.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPoints = 10000;

charts::Pairs curve() {
    charts::Pairs pts;
    pts.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double angle = i * 0.05;
        pts.emplace_back(charts::Number(angle), charts::Number(120.0 * (1.0 - std::exp(-angle / 90.0))));
    }
    return pts;
}

std::unique_ptr<charts::Chart> makeChart(const std::string& parent) {
    charts::chartDictionary o;
    o.blank = false;
    o.xTicks = 10;
    o.yTicks = 5;
    o.withMarkers = charts::CHART_MARKERTYPE_CROSS;
    o.withToolTip = true;
    return std::make_unique<charts::Chart>(parent, o, curve());
}

std::string host() {
    static int n = 0;
    const std::string path = ".bench" + std::to_string(++n);
    tk::call({"frame", path});
    tk::call({"pack", path});
    return path;
}

// Points only: the scale for the whole curve, without Tk.
void BM_CurvePoints(benchmark::State& state) {
    const charts::Pairs pts = curve();
    charts::Numbers xs, ys;
    for (const auto& [x, y] : pts) {
        xs.push_back(x);
        ys.push_back(y);
    }
    const charts::Frame frame;
    for (auto _ : state) benchmark::DoNotOptimize(frame.curvePoints(xs, ys));
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CurvePoints)->Unit(benchmark::kMicrosecond);

// plotChart of 10,000 points (9,999 segments, 20,000 marker strokes), drawn on screen, then
// cleared again outside the timing.
void BM_PlotCurve(benchmark::State& state) {
    const std::string parent = host();
    auto chart = makeChart(parent);
    tk::update();
    for (auto _ : state) {
        chart->plotChart();
        tk::update();
        state.PauseTiming();
        chart->clearChart();
        chart->drawAxes();
        tk::update();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    chart.reset();
    tk::call({"destroy", parent});
}
BENCHMARK(BM_PlotCurve)->Unit(benchmark::kMillisecond);

// One Right-arrow step of the tooltip on the plotted curve (remove the old tooltip, measure and
// draw the new one, highlight the point), without and with the screen update.
void BM_StepTooltip(benchmark::State& state) {
    const bool redraw = state.range(0) != 0;
    const std::string parent = host();
    auto chart = makeChart(parent);
    chart->plotChart();
    tk::update();
    const charts::Point first = chart->markersXY.front();
    chart->drawToolTip({first.x, first.y});
    for (auto _ : state) {
        if (chart->toolTipMarkerInd + 1 >= chart->markersXY.size()) {
            state.PauseTiming();
            const charts::Point p = chart->markersXY.front();
            chart->drawToolTip({p.x, p.y});
            state.ResumeTiming();
        }
        chart->gotoNextMarker();
        if (redraw) tk::update();
    }
    state.SetItemsProcessed(state.iterations());
    chart.reset();
    tk::call({"destroy", parent});
}
BENCHMARK(BM_StepTooltip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::MainThread mainThread;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        mainThread.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "charts_bench: %s (run it under xvfb-run -a)\n", e.what());
        return 1;
    }
    return 0;
}
