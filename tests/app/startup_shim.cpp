// Preloaded (LD_PRELOAD) into a program by the start-up benchmark: the tool itself or wish. It
// changes nothing in the program; it watches for the moment the program's event loop runs with
// the main window mapped, brings everything pending up to date (as `update` does), and then
// writes one line to the descriptor named by ZEPHRIN_STARTUP_REPORT_FD:
//   mapped W H <cpu seconds> <peak resident KiB> <Tcl commands run> <widgets> <system cpu seconds>
//   <page faults>
// The CPU time and the peak are taken before anything else the report does. With
// ZEPHRIN_STARTUP_DUMP=<tcl file> set, it then sources that file and calls `startupDump` (the
// benchmark derives its fair anchor this way). It then waits for one byte on the descriptor
// named by ZEPHRIN_STARTUP_WAIT_FD and ends the process at once.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <tcl.h>
#include <tk.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

Tcl_Interp* g_interp = nullptr;  // the one that runs Tk
std::vector<Tcl_Interp*> g_created;
bool g_armed = false;

// ZEPHRIN_STARTUP_TRACE set: every command run is counted by its name (widget commands by their
// first word after the path) and the counts go to standard error with the report.
std::map<std::string, long> g_counts;

int countCommand(ClientData, Tcl_Interp*, int, const char*, Tcl_Command, int objc, Tcl_Obj* const objv[]) {
    std::string name = Tcl_GetString(objv[0]);
    if (!name.empty() && name[0] == '.' && objc > 1) name = ". " + std::string(Tcl_GetString(objv[1]));
    if ((name == "wm" || name == "winfo" || name == "grid" || name == "image" || name == "ttk::style" ||
         name == "bind" || name == "option" || name == "update" || name == "font") &&
        objc > 1)
        name += " " + std::string(Tcl_GetString(objv[1]));
    ++g_counts[name];
    return TCL_OK;
}

int envFd(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : -1;
}

Tcl_Obj* evalWords(std::initializer_list<const char*> words) {
    Tcl_Obj* objv[8] = {};
    int n = 0;
    for (const char* w : words) {
        objv[n] = Tcl_NewStringObj(w, -1);
        Tcl_IncrRefCount(objv[n]);
        ++n;
    }
    const int code = Tcl_EvalObjv(g_interp, n, objv, TCL_EVAL_GLOBAL);
    for (int i = 0; i < n; ++i) Tcl_DecrRefCount(objv[i]);
    if (code != TCL_OK) {
        std::fprintf(stderr, "startup shim: %s\n", Tcl_GetStringResult(g_interp));
        _exit(3);
    }
    return Tcl_GetObjResult(g_interp);
}

int widgetCount(Tk_Window w) {
    int n = 1;
    Tcl_Obj* children = evalWords({"winfo", "children", Tk_PathName(w)});
    Tcl_IncrRefCount(children);
    int count = 0;
    Tcl_Obj** items = nullptr;
    Tcl_ListObjGetElements(nullptr, children, &count, &items);
    for (int i = 0; i < count; ++i) {
        Tk_Window c = Tk_NameToWindow(g_interp, Tcl_GetString(items[i]), w);
        if (c) n += widgetCount(c);
    }
    Tcl_DecrRefCount(children);
    return n;
}

int report(Tcl_Event*, int) {
    if (std::getenv("ZEPHRIN_STARTUP_DEBUG")) std::fprintf(stderr, "report\n");
    evalWords({"update"});
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    const double sys = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    const double cpu = user + sys;
    const std::string commands = Tcl_GetString(evalWords({"info", "cmdcount"}));
    Tk_Window main = Tk_MainWindow(g_interp);
    const int widgets = widgetCount(main);
    if (const char* dump = std::getenv("ZEPHRIN_STARTUP_DUMP")) {
        evalWords({"source", dump});
        evalWords({"startupDump"});
    }
    char line[256];
    const int len =
        std::snprintf(line, sizeof line, "mapped %d %d %.6f %ld %s %d %.6f %ld\n", Tk_Width(main), Tk_Height(main), cpu,
                      usage.ru_maxrss, commands.c_str(), widgets, sys, usage.ru_minflt);
    if (std::getenv("ZEPHRIN_STARTUP_TRACE"))
        for (const auto& [name, n] : g_counts) std::fprintf(stderr, "%8ld %s\n", n, name.c_str());
    const int out = envFd("ZEPHRIN_STARTUP_REPORT_FD");
    if (out >= 0) (void)!write(out, line, static_cast<std::size_t>(len));
    const int in = envFd("ZEPHRIN_STARTUP_WAIT_FD");
    char c;
    if (in >= 0) (void)!read(in, &c, 1);
    _exit(0);
}

// Called by every pass of the event loop before it waits. The first pass that finds the main
// window mapped queues the report, which runs as the loop's next event.
void setup(ClientData, int) {
    if (std::getenv("ZEPHRIN_STARTUP_DEBUG"))
        std::fprintf(stderr, "setup %d %p %zu\n", Tk_GetNumMainWindows(), static_cast<void*>(g_interp),
                     g_created.size());
    if (g_armed || Tk_GetNumMainWindows() == 0) return;
    if (!g_interp) {
        // Tcl itself may make an interpreter first: take the one that runs Tk.
        for (Tcl_Interp* ip : g_created) {
            Tcl_InterpState saved = Tcl_SaveInterpState(ip, TCL_OK);
            if (Tk_MainWindow(ip)) g_interp = ip;
            Tcl_RestoreInterpState(ip, saved);
            if (g_interp) break;
        }
        if (!g_interp) return;
    }
    Tk_Window main = Tk_MainWindow(g_interp);
    if (std::getenv("ZEPHRIN_STARTUP_DEBUG"))
        std::fprintf(stderr, "main %p mapped %d\n", static_cast<void*>(main), main ? Tk_IsMapped(main) : -1);
    if (!main || !Tk_IsMapped(main)) return;
    g_armed = true;
    auto* ev = reinterpret_cast<Tcl_Event*>(Tcl_Alloc(sizeof(Tcl_Event)));
    ev->proc = report;
    Tcl_QueueEvent(ev, TCL_QUEUE_TAIL);
    Tcl_Time now{0, 0};
    Tcl_SetMaxBlockTime(&now);
}

void check(ClientData, int) {}

}  // namespace

extern "C" Tcl_Interp* Tcl_CreateInterp() {
    using Create = Tcl_Interp* (*)();
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "Tcl_CreateInterp"));
    Tcl_Interp* interp = real();
    if (g_created.empty()) Tcl_CreateEventSource(setup, check, nullptr);
    g_created.push_back(interp);
    if (std::getenv("ZEPHRIN_STARTUP_TRACE")) Tcl_CreateObjTrace(interp, 0, 0, countCommand, nullptr, nullptr);
    return interp;
}
