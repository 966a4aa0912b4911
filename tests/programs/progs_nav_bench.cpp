// One arrow navigation of the program editor as the operator makes it: the editor in the whole
// main window that the shell builds at start-up, a click on the selector's right or left arrow
// (its binding saves the 55 fields, pauses, loads the neighbour, pauses and runs the load rules;
// the arrow's own command then steps the selector), and the window brought up to date. The two
// 0.05 s pauses are real; the time beyond them is what the navigation itself costs (aim: below
// 10 ms). Reports only. Needs a display: run it under xvfb-run -a from the source root.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/view/program_editor_side.h"
#include "app/view/shell.h"
#include "programs/progs.h"
#include "tk/interp.h"
#include "tk/look.h"
#include "tk/main_thread.h"

namespace {

std::unique_ptr<app::Shell> g_shell;

void click(const std::string& button) {
    tk::call({"event", "generate", button, "<Enter>"});
    tk::call({"event", "generate", button, "<ButtonPress-1>"});
    tk::call({"event", "generate", button, "<ButtonRelease-1>", "-state", 256});
}

// Right then left, alternately: every iteration is one navigation that loads a program.
void BM_ArrowInMainWindow(benchmark::State& state) {
    progs_ProgGui& editor = dynamic_cast<app::ProgramEditorGuiSide&>(g_shell->programEditor()).editor();
    const auto pauses = 2 * progs_NavigationPause;
    bool right = true;
    double beyondMs = 0;
    int wrong = 0;
    for (auto _ : state) {
        const std::string before = progs_CurrentProgramUpdVar->get();
        const auto t0 = std::chrono::steady_clock::now();
        click(right ? editor.progSelNum->btnInc : editor.progSelNum->btnDec);
        tk::call({"update", "idletasks"});
        const auto spent = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        beyondMs += std::chrono::duration<double, std::milli>(spent - pauses).count();
        if (progs_CurrentProgramUpdVar->get() == before) ++wrong;
        right = !right;
    }
    if (wrong > 0) state.SkipWithError("a click did not move to another program");
    state.counters["pauses_ms"] = std::chrono::duration<double, std::milli>(pauses).count();
    state.counters["beyond_pauses_ms"] = beyondMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ArrowInMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::MainThread mainThread;
        tk::applyLook();
        g_shell = std::make_unique<app::Shell>();
        tk::call({"update"});
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_shell.reset();
        mainThread.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s (run it under xvfb-run -a from the source root)\n", e.what());
        return 1;
    }
    return 0;
}
