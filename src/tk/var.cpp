/*
 * Wraps global Tcl variables for the main thread and attaches write traces whose callbacks may
 * outlive their handle. Var reads and writes through the current interpreter; one made by the
 * default constructor owns a generated global and unsets it when destroyed. traceWrite allocates a
 * Record that the Tcl trace (as its client data) and the returned TraceHandle share. traceProc
 * runs the callback, re-registers the trace after an unset and forgets the interpreter when it is
 * destroyed. reset unregisters the trace and either frees the record or marks it dead, so that
 * traceProc frees it once the running callback returns.
 */
#include "tk/var.h"

#include "tk/interp.h"
#include "tk/lifetime.h"
#include "tk/main_thread.h"
#include "values/exception_text.h"

#include <atomic>

namespace tk {

namespace {

// Incremented before use, so the first generated name ends in 1; the atomic keeps two increments
// from producing the same name.
std::atomic<unsigned long> g_varCounter{0};
// Tcl_UntraceVar2 finds a trace only by the same flags, procedure and client data, so registering,
// re-registering and removing all use this one constant.
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

Tcl_Interp* liveInterp() { return Interp::current().raw(); }

}  // namespace

// Shared between the Tcl trace and one TraceHandle; whichever of reset and traceProc sees the last
// use deletes it.
struct TraceHandle::Record {
    Tcl_Interp* interp = nullptr;  // nullptr once the interpreter is gone
    std::string name;
    std::function<void()> fn;
    // A count, not a flag: a callback that writes the variable again re-enters traceProc while the
    // outer call is still running.
    int running = 0;
    bool dead = false;  // released while its callback ran: freed when the callback returns
};

namespace {

char* traceProc(ClientData data, Tcl_Interp* interp, const char* name1, const char* name2, int flags) {
    auto* record = static_cast<TraceHandle::Record*>(data);
    // With the interpreter gone, the cleared pointer makes reset skip Tcl_UntraceVar2; the record
    // itself is still freed by reset.
    if (flags & TCL_INTERP_DESTROYED) {
        record->interp = nullptr;
        return nullptr;
    }
    if (flags & TCL_TRACE_UNSETS) {
        // Tcl removes traces on unset; put ours back, as Tk does for -textvariable.
        if ((flags & TCL_TRACE_DESTROYED) && !record->dead)
            Tcl_TraceVar2(interp, name1, name2, kTraceFlags, traceProc, record);
        // An unset never calls the callback; it only restores the trace.
        return nullptr;
    }
    // A record released by reset during an outer callback fires no further callbacks.
    if (record->dead) return nullptr;
    ++record->running;
    // Exceptions must not unwind through Tcl's C callback, so they are caught here and reported,
    // and the write is kept.
    try {
        record->fn();
    } catch (...) {
        reportBackgroundError(values::exceptionText(std::current_exception()));
    }
    --record->running;
    // Only the outermost frame frees a dead record; freeing it while running is above 0 would
    // leave the outer frames holding a freed record.
    if (record->dead && record->running == 0) delete record;
    return nullptr;
}

}  // namespace

// The source is emptied so that only one handle ever removes the trace.
TraceHandle::TraceHandle(TraceHandle&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }

TraceHandle& TraceHandle::operator=(TraceHandle&& other) noexcept {
    if (this != &other) {
        // The trace this handle already holds is removed before it takes over the other one.
        reset();
        record_ = other.record_;
        other.record_ = nullptr;
    }
    return *this;
}

TraceHandle::~TraceHandle() { reset(); }

void TraceHandle::reset() {
    if (!record_) return;
    Record* record = record_;
    // Cleared first, so the handle reads as inactive from here on and a second reset does nothing.
    record_ = nullptr;
    if (record->interp && detail::interpAlive(record->interp)) {
        detail::requireOwnerThreadOrAbort("a variable trace removed");
        Tcl_UntraceVar2(record->interp, record->name.c_str(), nullptr, kTraceFlags, traceProc, record);
    }
    // Reached when reset is called from inside the callback (running > 0); deleting the record
    // then would free it under traceProc.
    if (record->running > 0) {
        record->dead = true;  // freed by traceProc once the callback returns
    } else {
        delete record;
    }
}

// Set at once, so the generated variable exists as soon as the object does.
Var::Var() : name_("zephrinVar" + std::to_string(++g_varCounter)), owned_(true) { set(""); }

// owned_ stays false, so the destructor leaves this variable alone.
Var::Var(std::string name) : name_(std::move(name)) {}

Var::~Var() {
    if (!owned_) return;
    Interp* interp = Interp::currentOrNull();
    // No unset once the interpreter is gone or being deleted.
    if (!interp || Tcl_InterpDeleted(interp->raw())) return;
    detail::requireOwnerThreadOrAbort("a Tcl variable destroyed");
    Tcl_UnsetVar2(interp->raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

std::string Var::get() const {
    MainThread::assertMainThread();
    Tcl_Obj* value = Tcl_GetVar2Ex(liveInterp(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
    // A missing variable and an empty one both read as "".
    return value ? toText(value) : std::string();
}

void Var::setWord(const Word& value) {
    MainThread::assertMainThread();
    Tcl_Interp* interp = liveInterp();
    // On failure the message is taken from the interpreter result, which is then cleared before
    // throwing.
    if (!Tcl_SetVar2Ex(interp, name_.c_str(), nullptr, value.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) {
        std::string message = Tcl_GetStringResult(interp);
        Tcl_ResetResult(interp);
        throw Error(message);
    }
}

void Var::set(std::string_view text) { setWord(Word(text)); }
void Var::setNumber(long long value) { setWord(Word(value)); }
void Var::setNumber(double value) { setWord(Word(value)); }

bool Var::exists() const {
    MainThread::assertMainThread();
    return Tcl_GetVar2Ex(liveInterp(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY) != nullptr;
}

void Var::unset() {
    MainThread::assertMainThread();
    Tcl_UnsetVar2(liveInterp(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

TraceHandle Var::traceWrite(std::function<void()> fn) const {
    MainThread::assertMainThread();
    auto* record = new TraceHandle::Record;
    record->interp = liveInterp();
    record->name = name_;
    record->fn = std::move(fn);
    // If registration fails the record is freed here, because no handle exists yet to free it.
    if (Tcl_TraceVar2(record->interp, name_.c_str(), nullptr, kTraceFlags, traceProc, record) != TCL_OK) {
        std::string message = Tcl_GetStringResult(record->interp);
        delete record;
        throw Error("cannot trace " + name_ + ": " + message);
    }
    return TraceHandle(record);
}

}  // namespace tk
