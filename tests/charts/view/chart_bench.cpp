// A chart of 10,000 points: plotting the curve with cross markers (and letting Tk draw it) beside
// a plain Tcl procedure that creates the same canvas items on a canvas of the same chart, and
// stepping the tooltip along it with the arrow-key handler. Reports only. Needs a display: run
// it under xvfb-run -a.
#include <benchmark/benchmark.h>

#include "charts/view/chart.h"
#include "tk/interp.h"
#include "tk/main_thread.h"

#include <time.h>

#include <chrono>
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

// The anchor: a plain Tcl procedure that creates the same items in the same order (segment i,
// then marker i as its two strokes) from the points' canvas positions, keeping their ids in
// lists as the chart does. Tcl compiles it once; its constant words are shared literals.
constexpr const char* kPlotScript = R"tcl(
proc plotLikeChart {c points d lineColor markColor} {
    set lines {}
    set markers {}
    set markersXY {}
    set n [llength $points]
    for {set i 0} {$i < $n} {incr i} {
        lassign [lindex $points $i] sx sy
        if {$i + 1 < $n} {
            lassign [lindex $points $i+1] ex ey
            lappend lines [$c create line $sx $sy $ex $ey -fill $lineColor -width 1]
        }
        lappend markers [$c create line [expr {$sx - $d}] $sy [expr {$sx + $d}] $sy -fill $markColor -width 1]
        lappend markers [$c create line $sx [expr {$sy - $d}] $sx [expr {$sy + $d}] -fill $markColor -width 1]
        lappend markersXY [list $sx $sy]
    }
    return [list $lines $markers $markersXY]
}
)tcl";

// CPU time of this thread: less disturbed by other load than the wall clock.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// plotChart of 10,000 points (9,999 segments, 20,000 marker strokes), drawn on screen, beside the
// Tcl procedure on a second chart of the same options (its axes drawn, no curve), alternately in
// each iteration; both are cleared outside the timing. The benchmark's time is the chart's; the
// counters give the script's time and the ratio (aim: at most 1.1), and the same for making the
// items alone, before Tk draws them.
void BM_PlotCurveBesideScript(benchmark::State& state) {
    static bool defined = false;
    if (!defined) {
        tk::call({"eval", kPlotScript});
        defined = true;
    }
    const std::string parent = host();
    auto chart = makeChart(parent);
    auto anchor = makeChart(parent);
    tk::call({"grid", anchor->containerFrame, "-row", 0, "-column", 1});
    // The points' canvas positions, from the chart's own scale.
    std::vector<tk::Word> points;
    const charts::Frame scale{anchor->width, anchor->height, anchor->xAxisVerticalMargin,
                              anchor->yAxisHorizontalMargin};
    for (const charts::Point& p : scale.curvePoints(anchor->xValues, anchor->yValues))
        points.emplace_back(std::vector<tk::Word>{p.x, p.y});
    const tk::Obj pointList = tk::list(points);
    tk::update();
    double chartSeconds = 0;
    double scriptSeconds = 0;
    double chartCreate = 0;
    double scriptCreate = 0;
    double chartCpu = 0;
    double scriptCpu = 0;
    std::size_t scriptItems = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double cpu0 = cpuNow();
        chart->plotChart();
        chartCreate += seconds(t0);
        chartCpu += cpuNow() - cpu0;
        tk::update();
        const double c = seconds(t0);
        chartSeconds += c;
        state.SetIterationTime(c);

        t0 = std::chrono::steady_clock::now();
        cpu0 = cpuNow();
        const tk::Obj ids = tk::call({"plotLikeChart", anchor->drawingArea, pointList, charts::CHART_TICK_DIM,
                                      anchor->lineColor, anchor->markersColor});
        scriptCreate += seconds(t0);
        scriptCpu += cpuNow() - cpu0;
        tk::update();
        scriptSeconds += seconds(t0);

        const std::vector<tk::Obj> parts = ids.elements();
        scriptItems = parts.at(0).elements().size() + parts.at(1).elements().size();
        chart->clearChart();
        chart->drawAxes();
        std::vector<tk::Word> del{anchor->drawingArea, "delete"};
        for (const tk::Obj& part : {parts.at(0), parts.at(1)})
            for (const tk::Obj& id : part.elements()) del.emplace_back(id);
        tk::call(del);
        tk::update();
    }
    if (scriptItems != 3 * kPoints - 1) state.SkipWithError("the script made a different number of items");
    const double n = static_cast<double>(state.iterations());
    state.counters["script_ms"] = 1000.0 * scriptSeconds / n;
    state.counters["chart_over_script"] = chartSeconds / scriptSeconds;
    // The same without the drawing: the items made, nothing shown yet.
    state.counters["create_chart_ms"] = 1000.0 * chartCreate / n;
    state.counters["create_script_ms"] = 1000.0 * scriptCreate / n;
    state.counters["create_ratio"] = chartCreate / scriptCreate;
    state.counters["create_cpu_ratio"] = chartCpu / scriptCpu;
    state.SetItemsProcessed(state.iterations() * kPoints);
    chart.reset();
    anchor.reset();
    tk::call({"destroy", parent});
}
BENCHMARK(BM_PlotCurveBesideScript)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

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
