// Start-up of the shipped program to its main window mapped and idle, beside two anchors, round
// by round in one run:
//   tool  the real `zephrin` binary, as an operator starts it (transfers, icon, event loop);
//   bare  wish mapping a window of the same size;
//   fair  wish running a plain Tk script that builds the same window, derived from the running
//         tool's widget tree (same widgets and options, images, fonts, styles, bindings).
// Each start is a new process with the start-up shim preloaded: it reports once the event loop
// runs with the main window mapped and nothing left to draw, and gives the process's CPU time,
// its peak resident memory, the Tcl commands run and the widgets built. The wall time runs from
// fork to that report. Reports only; it never fails on time. Run from the source root (the
// images) under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1200x24" ./build/tests/app/app_startup_bench [rounds]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Start {
    double wallMs = 0;
    double cpuMs = 0;
    double sysMs = 0;
    double faults = 0;
    double peakMiB = 0;
    long long commands = 0;
    int widgets = 0;
    int width = 0;
    int height = 0;
};

std::string loadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

Start startOnce(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    int report[2], wait[2];
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(wait, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The two ends the child keeps, on fixed numbers and open across exec.
        dup2(report[1], 3);
        dup2(wait[0], 4);
        setenv("ZEPHRIN_STARTUP_REPORT_FD", "3", 1);
        setenv("ZEPHRIN_STARTUP_WAIT_FD", "4", 1);
        setenv("LD_PRELOAD", ZEPHRIN_STARTUP_SHIM, 1);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(report[1]);
    close(wait[0]);
    std::string line;
    char c;
    while (read(report[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    const auto t1 = std::chrono::steady_clock::now();
    (void)!write(wait[1], "x", 1);
    close(wait[1]);
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Start s;
    double cpu = 0;
    double sys = 0;
    long peakKiB = 0;
    if (std::sscanf(line.c_str(), "mapped %d %d %lf %ld %lld %d %lf %lf", &s.width, &s.height, &cpu, &peakKiB,
                    &s.commands, &s.widgets, &sys, &s.faults) != 8)
        throw std::runtime_error("no report from " + argv.back() + " (run it under xvfb-run from the source root)");
    s.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    s.cpuMs = cpu * 1000.0;
    s.sysMs = sys * 1000.0;
    s.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

struct Series {
    std::string name;
    std::vector<std::string> argv;
    std::vector<Start> runs;
    std::vector<double> pick(double Start::*field) const {
        std::vector<double> v;
        for (const Start& s : runs) v.push_back(s.*field);
        return v;
    }
};

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
        const std::string tmp = "/tmp/zephrin-startup-" + std::to_string(getpid());
        const std::string fair = tmp + "-fair.tcl";
        const std::string bare = tmp + "-bare.tcl";
        std::printf("load average at start: %s\n", loadAverage().c_str());

        // The fair anchor, derived from the tool's window as it stands when the tool is idle.
        const Start first = startOnce(
            {ZEPHRIN_TOOL}, {{"ZEPHRIN_STARTUP_DUMP", ZEPHRIN_STARTUP_DUMP_TCL}, {"ZEPHRIN_STARTUP_FAIR", fair}});
        std::stringstream b;
        b << "wm geometry . " << first.width << "x" << first.height << "\n";
        writeFile(bare, b.str());

        std::vector<Series> series{
            {"tool", {ZEPHRIN_TOOL}, {}}, {"fair", {"wish", fair}, {}}, {"bare", {"wish", bare}, {}}};
        for (int r = 0; r < rounds; ++r) {
            // A different order each round, so no one start always follows another.
            for (int k = 0; k < 3; ++k) {
                Series& s = series[static_cast<std::size_t>((k + r) % 3)];
                s.runs.push_back(startOnce(s.argv, {}));
            }
        }
        std::printf("load average at end:   %s\n", loadAverage().c_str());
        std::printf("%d rounds; main window %d x %d\n\n", rounds, first.width, first.height);
        std::printf("%-5s %9s %9s %9s %9s %9s %9s %9s %8s\n", "", "wall ms", "wall p90", "CPU ms", "sys ms", "faults",
                    "peak MiB", "Tcl cmds", "widgets");
        std::map<std::string, double> wall, cpu, peak;
        for (const Series& s : series) {
            wall[s.name] = median(s.pick(&Start::wallMs));
            cpu[s.name] = median(s.pick(&Start::cpuMs));
            peak[s.name] = median(s.pick(&Start::peakMiB));
            std::printf("%-5s %9.1f %9.1f %9.1f %9.1f %9.0f %9.2f %9lld %8d\n", s.name.c_str(), wall[s.name],
                        quantile(s.pick(&Start::wallMs), 0.9), cpu[s.name], median(s.pick(&Start::sysMs)),
                        median(s.pick(&Start::faults)), peak[s.name], s.runs.front().commands, s.runs.front().widgets);
        }
        std::printf("\ntool / fair: wall %.2f (aim <= 1.10), CPU %.2f (aim <= 1.10), peak %.2f (aim <= 1.20)\n",
                    wall["tool"] / wall["fair"], cpu["tool"] / cpu["fair"], peak["tool"] / peak["fair"]);
        std::printf("tool / bare: wall %.2f, CPU %.2f, peak %.2f\n", wall["tool"] / wall["bare"],
                    cpu["tool"] / cpu["bare"], peak["tool"] / peak["bare"]);
        if (std::getenv("ZEPHRIN_STARTUP_KEEP"))
            std::printf("fair script kept: %s\n", fair.c_str());
        else
            std::remove(fair.c_str());
        std::remove(bare.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
