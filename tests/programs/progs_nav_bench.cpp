// One arrow navigation of the program editor: save the 55 fields into the program on screen,
// load the 55 fields of its neighbour, run the load rules; the two 0.05 s pauses are left out
// (injected as nothing). Needs a display: run it under xvfb-run -a.
#include <benchmark/benchmark.h>

#include "programs/view/progs_gui.h"
#include "tk/interp.h"
#include "tk/main_thread.h"

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<progs_ProgGui> g_editor;

// Right then left, alternately: every iteration is one navigation that loads a program.
void BM_ArrowNavigation(benchmark::State& state) {
    bool right = true;
    for (auto _ : state) {
        if (right) {
            g_editor->SavePrevAndLoadNext();
        } else {
            g_editor->SaveNextAndLoadPrev();
        }
        right = !right;
    }
}
BENCHMARK(BM_ArrowNavigation)->Unit(benchmark::kMillisecond);

// The same, with the window brought up to date afterwards (the redraw the operator waits for).
void BM_ArrowNavigationDrawn(benchmark::State& state) {
    bool right = true;
    for (auto _ : state) {
        if (right) {
            g_editor->SavePrevAndLoadNext();
        } else {
            g_editor->SaveNextAndLoadPrev();
        }
        tk::call({"update", "idletasks"});
        right = !right;
    }
}
BENCHMARK(BM_ArrowNavigationDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::MainThread mainThread;
        tk::call({"frame", ".host"});
        tk::call({"grid", ".host"});
        g_editor = std::make_unique<progs_ProgGui>(".host", ".", [](std::chrono::milliseconds) {});
        tk::call({"update"});
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_editor.reset();
        mainThread.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
