// Start-up to a mapped, idle main window: the tool's start-up (a probe that builds the shell
// exactly as the program does) beside a bare `wish` that maps a window of the same size. Each
// iteration is a new process; the time runs from fork to the "mapped" line, and the resident
// memory is read at that moment. Run from the source root (the images) under Xvfb, e.g.
//   xvfb-run -a ./build/tests/app/app_startup_bench --benchmark_repetitions=15
//   --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int g_width = 0;
int g_height = 0;

struct Started {
    double seconds;
    double rssMb;
    std::string line;
};

double residentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

Started startOnce(const std::vector<std::string>& argv) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    std::string line;
    char c;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    const auto t1 = std::chrono::steady_clock::now();
    Started s{std::chrono::duration<double>(t1 - t0).count(), residentMb(pid), line};
    (void)!write(toChild[1], "\n", 1);
    close(toChild[1]);
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (line.rfind("mapped", 0) != 0) throw std::runtime_error("no window mapped by " + argv[0]);
    return s;
}

void run(benchmark::State& state, const std::vector<std::string>& argv) {
    double rss = 0;
    for (auto _ : state) {
        const Started s = startOnce(argv);
        state.SetIterationTime(s.seconds);
        rss = s.rssMb;
    }
    state.counters["rss_MB"] = rss;
}

void Tool(benchmark::State& state) {
    run(state, {ZEPHRIN_PROBE});
}

void BareWish(benchmark::State& state) {
    if (g_width == 0) {
        const Started s = startOnce({ZEPHRIN_PROBE});
        std::sscanf(s.line.c_str(), "mapped %d %d", &g_width, &g_height);
    }
    const std::string script = "/tmp/zephrin-bare-" + std::to_string(getpid()) + ".tcl";
    {
        std::ofstream f(script);
        f << "wm geometry . " << g_width << "x" << g_height << "+0+0\n"
          << "tkwait visibility .\nupdate idletasks\n"
          << "puts \"mapped [winfo width .] [winfo height .]\"\nflush stdout\ngets stdin\nexit\n";
    }
    run(state, {"wish", script});
    std::remove(script.c_str());
}

BENCHMARK(Tool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BareWish)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
