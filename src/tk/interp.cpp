/*
 * Owns the process's one Tcl interpreter, published through an atomic global, and runs commands as
 * object vectors. Every call overload ends in run, which evaluates at global level, turns
 * TCL_ERROR into tk::Error with errorInfo, and resets the result. The destructor removes the
 * background-error handler, unpublishes the interpreter, destroys "." and deletes the interpreter.
 * The free functions forward to Interp::current(), and the detail helpers check liveness and owner
 * thread for destructors elsewhere.
 */
#include "tk/interp.h"

#include "tk/command.h"
#include "tk/lifetime.h"
#include "tk/main_thread.h"
#include "values/parse.h"

#include <tk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tk {

namespace {
// Atomic because other threads read it, for example through requireOwnerThread.
std::atomic<Interp*> g_interp{nullptr};
}

// The registered bgerror command, the handler prefix to restore, and the C++ function it calls.
struct Interp::BgHandler {
    Command command;
    Obj previous;  // the handler prefix before ours
    BackgroundErrorHandler fn;
};

Interp::Interp(Mode mode, const char* argv0) : mode_(mode), owner_(std::this_thread::get_id()) {
    static std::once_flag once;
    // Runs once per process even when interpreters are created and destroyed repeatedly; only the
    // first argv0 counts.
    std::call_once(once, [argv0] { Tcl_FindExecutable(argv0); });
    if (g_interp.load()) throw Error("a Tcl interpreter already exists in this process");

    interp_ = Tcl_CreateInterp();
    // Text crosses into Tcl as UTF-8 whatever the locale says.
    Tcl_SetSystemEncoding(nullptr, "utf-8");
    // Deletes the half-started interpreter before throwing; g_interp is not yet set, so current()
    // never sees it.
    auto fail = [this](const char* what) {
        std::string message = std::string(what) + ": " + Tcl_GetStringResult(interp_);
        Tcl_DeleteInterp(interp_);
        interp_ = nullptr;
        throw Error(message);
    };
    if (Tcl_Init(interp_) != TCL_OK) fail("Tcl cannot start");
    if (mode_ == Mode::Tk && Tk_Init(interp_) != TCL_OK) fail("Tk cannot start");
    g_interp.store(this);
}

Interp::~Interp() {
    // Reset first: its Command is deleted while g_interp still points here, and destroyImpl only
    // deletes commands of the current interpreter.
    bgHandler_.reset();
    if (g_interp.load() == this) g_interp.store(nullptr);
    if (!interp_) return;
    // Tk tears down its windows while the interpreter is still whole.
    if (mode_ == Mode::Tk && Tk_MainWindow(interp_)) {
        Tcl_Obj* words[] = {Tcl_NewStringObj("destroy", -1), Tcl_NewStringObj(".", -1)};
        // The references keep the words alive through the evaluation and free them afterwards.
        for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
        Tcl_EvalObjv(interp_, 2, words, TCL_EVAL_GLOBAL);
        for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    }
    Tcl_DeleteInterp(interp_);
}

Interp& Interp::current() {
    Interp* interp = g_interp.load();
    if (!interp) throw Error("no Tcl interpreter");
    return *interp;
}

Interp* Interp::currentOrNull() { return g_interp.load(); }

Obj Interp::run(int count, Tcl_Obj* const* objv) {
    MainThread::assertMainThread();
    const int code = Tcl_EvalObjv(interp_, count, objv, TCL_EVAL_GLOBAL);
    Obj result(Tcl_GetObjResult(interp_));
    if (code == TCL_ERROR) {
        std::string info;
        // Tcl's traceback goes into Error::errorInfo; the result text becomes what().
        if (const char* ei = Tcl_GetVar(interp_, "errorInfo", TCL_GLOBAL_ONLY)) info = ei;
        std::string message = result.text();
        // Each call leaves an empty result for the next one.
        Tcl_ResetResult(interp_);
        throw Error(message, std::move(info));
    }
    Tcl_ResetResult(interp_);
    return result;
}

Obj Interp::call(std::initializer_list<Word> words) {
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const Word& w : words) objv.push_back(w.get());
    return run(static_cast<int>(objv.size()), objv.data());
}

Obj Interp::call(const std::vector<Word>& words) {
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const Word& w : words) objv.push_back(w.get());
    return run(static_cast<int>(objv.size()), objv.data());
}

Obj Interp::callObjv(int count, Tcl_Obj* const* objv) { return run(count, objv); }

std::string Interp::callText(std::initializer_list<Word> words) { return call(words).text(); }
std::string Interp::callText(const std::vector<Word>& words) { return call(words).text(); }

namespace {
long long toInt(const std::string& text) {
    if (auto v = values::parseInt(text)) return *v;
    // Text that is not a whole number, such as "1.5", throws with the text quoted.
    throw Error("expected a whole number but got \"" + text + "\"");
}
}  // namespace

long long Interp::callInt(std::initializer_list<Word> words) { return toInt(callText(words)); }
long long Interp::callInt(const std::vector<Word>& words) { return toInt(callText(words)); }

bool Interp::tkAlive() const {
    if (mode_ != Mode::Tk || !interp_ || Tcl_InterpDeleted(interp_)) return false;
    MainThread::assertMainThread();
    // Tk_MainWindow writes an error into the result when there is none: keep the caller's.
    Tcl_InterpState saved = Tcl_SaveInterpState(interp_, TCL_OK);
    const bool alive = Tk_MainWindow(interp_) != nullptr;
    Tcl_RestoreInterpState(interp_, saved);
    return alive;
}

void Interp::update() { call({"update"}); }

Interp::BackgroundErrorHandler Interp::setBackgroundErrorHandler(BackgroundErrorHandler handler) {
    MainThread::assertMainThread();
    // The previous C++ handler, empty when none of ours is installed.
    BackgroundErrorHandler replaced = bgHandler_ ? bgHandler_->fn : BackgroundErrorHandler{};
    if (!handler) {
        if (bgHandler_) {
            // The saved prefix is restored before bgHandler_ goes, so Tcl never calls a deleted
            // command.
            call({"interp", "bgerror", "", Word(bgHandler_->previous)});
            bgHandler_.reset();
        }
        return replaced;
    }
    if (bgHandler_) {
        // Our command stays registered; only what it calls changes.
        bgHandler_->fn = std::move(handler);
        return replaced;
    }
    auto fresh = std::make_unique<BgHandler>();
    // With no handler argument, "interp bgerror" returns the current prefix.
    fresh->previous = call({"interp", "bgerror", ""});
    fresh->fn = std::move(handler);
    BgHandler* raw = fresh.get();
    // raw stays valid: the Command lives inside the BgHandler it points to and is deleted with it.
    fresh->command = Command(
        [raw](const Args& args) {
            // A copy: the handler may install another one while it runs.
            const BackgroundErrorHandler fn = raw->fn;
            // Tcl passes the message first and the return options second; only the message is
            // used.
            if (fn) fn(args.empty() ? std::string() : args[0]);
        },
        "bgerror");
    // Installed before bgHandler_ takes it; if this call throws, fresh and its Command are freed.
    call({"interp", "bgerror", "", Word(fresh->command.callback())});
    bgHandler_ = std::move(fresh);
    return replaced;
}

Obj call(std::initializer_list<Word> words) { return Interp::current().call(words); }
Obj call(const std::vector<Word>& words) { return Interp::current().call(words); }
std::string callText(std::initializer_list<Word> words) { return Interp::current().callText(words); }
std::string callText(const std::vector<Word>& words) { return Interp::current().callText(words); }
long long callInt(std::initializer_list<Word> words) { return Interp::current().callInt(words); }
long long callInt(const std::vector<Word>& words) { return Interp::current().callInt(words); }
Obj callObjv(int count, Tcl_Obj* const* objv) { return Interp::current().callObjv(count, objv); }
void update() { Interp::current().update(); }
Interp::BackgroundErrorHandler setBackgroundErrorHandler(Interp::BackgroundErrorHandler handler) {
    return Interp::current().setBackgroundErrorHandler(std::move(handler));
}

namespace detail {

bool interpAlive(Tcl_Interp* interp) {
    Interp* current = Interp::currentOrNull();
    // False for a pointer to an earlier or deleted interpreter, and when no interpreter exists.
    return current && current->raw() == interp && !Tcl_InterpDeleted(interp);
}

void requireOwnerThreadOrAbort(std::string_view what) {
    Interp* current = Interp::currentOrNull();
    // With no interpreter there is no owner thread to check.
    if (current && current->ownerThread() != std::this_thread::get_id()) {
        std::fprintf(stderr, "%.*s off the main thread\n", static_cast<int>(what.size()), what.data());
        // Prints the message and aborts instead of throwing, so it can be used where an exception
        // must not escape.
        std::abort();
    }
}

void requireOwnerThread(std::string_view what) {
    Interp* current = Interp::currentOrNull();
    // The throwing form, for callers that can handle WrongThread.
    if (current && current->ownerThread() != std::this_thread::get_id())
        throw WrongThread(std::string(what) + " off the main thread");
}

}  // namespace detail

void reportBackgroundError(const std::string& message) {
    MainThread::assertMainThread();
    Tcl_Interp* interp = Interp::current().raw();
    // The message becomes the result so Tcl_BackgroundException hands it to the handler; the
    // result is then cleared.
    Tcl_SetObjResult(interp, newTextObj(message));
    Tcl_BackgroundException(interp, TCL_ERROR);
    Tcl_ResetResult(interp);
}

}  // namespace tk
