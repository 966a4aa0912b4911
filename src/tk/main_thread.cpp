#include "tk/main_thread.h"

#include "values/exception_text.h"

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tk {

using TaskPtr = std::unique_ptr<MainThread::TaskBase>;

struct MainThread::State {
    std::mutex mutex;
    bool closed = false;
    bool gone = false;  // the invoker is destroyed: nothing may be queued to its thread any more
    Tcl_ThreadId tclThread = nullptr;
    std::thread::id owner;
    unsigned long long nextId = 0;
    std::unordered_map<unsigned long long, TaskPtr> pending;  // unkeyed
    std::map<std::string, TaskPtr> keyed;                     // latest per key
    // Closures that another thread let go of (replaced, refused, failed at close): the main
    // thread destroys them. One queued event at a time drains the lot.
    std::vector<TaskPtr> graveyard;
    bool drainQueued = false;
};

namespace {

std::atomic<MainThread*> g_mainThread{nullptr};

enum class Kind { Unkeyed, Keyed, Drain };

struct Payload {
    std::shared_ptr<MainThread::State> state;
    unsigned long long id = 0;
    std::string key;
    Kind kind = Kind::Unkeyed;
};

struct InvokeEvent {
    Tcl_Event header;  // first: Tcl frees the event through it
    Payload* payload;
};

int eventProc(Tcl_Event* event, int /*flags*/);

// Caller holds state.mutex.
void queueLocked(MainThread::State& state, Payload* payload) {
    auto* event = static_cast<InvokeEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(InvokeEvent))));
    event->header.proc = eventProc;
    event->header.nextPtr = nullptr;
    event->payload = payload;
    Tcl_ThreadQueueEvent(state.tclThread, &event->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(state.tclThread);
}

// Takes the graveyard out under the lock; the caller destroys it on the main thread.
std::vector<TaskPtr> takeGraveyard(MainThread::State& state) {
    std::lock_guard lock(state.mutex);
    state.drainQueued = false;
    return std::move(state.graveyard);
}

// Hands tasks to the main thread for destruction. On the main thread they die here.
void dispose(const std::shared_ptr<MainThread::State>& state, std::vector<TaskPtr> tasks) {
    if (tasks.empty()) return;
    if (std::this_thread::get_id() == state->owner) return;  // destroyed on leaving
    std::lock_guard lock(state->mutex);
    if (state->gone) {
        // The main thread no longer drains for us; destroying here could touch Tcl off its
        // thread, so the closures are left alone (a leak at shutdown, never a crash).
        for (TaskPtr& task : tasks) static_cast<void>(task.release());
        return;
    }
    for (TaskPtr& task : tasks) state->graveyard.push_back(std::move(task));
    if (!state->drainQueued) {
        state->drainQueued = true;
        queueLocked(*state, new Payload{state, 0, {}, Kind::Drain});
    }
}

int eventProc(Tcl_Event* event, int flags) {
    // Tk waits for one window event in places (a toplevel being mapped or configured) and
    // services only window events meanwhile, with every other window's events held back. A
    // closure run there could open a modal box that never gets its events: the worker would
    // wait for a box nobody can answer. So ours wait, queued, for a loop that takes every kind.
    constexpr int kEveryKind = TCL_WINDOW_EVENTS | TCL_FILE_EVENTS | TCL_TIMER_EVENTS | TCL_IDLE_EVENTS;
    if ((flags & kEveryKind) != kEveryKind) return 0;
    Payload* payload = reinterpret_cast<InvokeEvent*>(event)->payload;
    std::shared_ptr<MainThread::State> state = std::move(payload->state);
    TaskPtr task;
    if (payload->kind == Kind::Drain) {
        delete payload;
        takeGraveyard(*state);  // destroyed here, on the main thread
        return 1;
    }
    {
        std::lock_guard lock(state->mutex);
        if (payload->kind == Kind::Keyed) {
            auto it = state->keyed.find(payload->key);
            if (it != state->keyed.end()) {
                task = std::move(it->second);
                state->keyed.erase(it);
            }
        } else {
            auto it = state->pending.find(payload->id);
            if (it != state->pending.end()) {
                task = std::move(it->second);
                state->pending.erase(it);
            }
        }
    }
    delete payload;
    if (task) task->run();  // nullptr: failed by close() already
    return 1;
}

int deleteOurs(Tcl_Event* event, ClientData state) {
    if (event->proc != eventProc) return 0;
    Payload* payload = reinterpret_cast<InvokeEvent*>(event)->payload;
    if (payload->state.get() != state) return 0;
    delete payload;
    return 1;
}

}  // namespace

MainThread::MainThread() : state_(std::make_shared<State>()) {
    assertMainThread();
    state_->tclThread = Tcl_GetCurrentThread();
    state_->owner = std::this_thread::get_id();
    MainThread* none = nullptr;
    g_mainThread.compare_exchange_strong(none, this);
}

MainThread::~MainThread() {
    close();
    if (onMainThread()) {
        {
            std::lock_guard lock(state_->mutex);
            state_->gone = true;
        }
        // Events still queued for us hold payloads: drop them with the events. Then the
        // closures other threads handed back are destroyed here, on the main thread.
        Tcl_DeleteEvents(deleteOurs, state_.get());
        takeGraveyard(*state_);
    }
    MainThread* self = this;
    g_mainThread.compare_exchange_strong(self, nullptr);
}

MainThread& MainThread::current() {
    MainThread* mt = g_mainThread.load();
    if (!mt) throw Error("no main-thread invoker");
    return *mt;
}

MainThread* MainThread::currentOrNull() { return g_mainThread.load(); }

void MainThread::submit(std::unique_ptr<TaskBase> task, std::string key) {
    std::vector<TaskPtr> dropped;
    bool refused = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) {
            refused = true;
            dropped.push_back(std::move(task));
        } else if (!key.empty()) {
            auto it = state_->keyed.find(key);
            if (it != state_->keyed.end()) {
                dropped.push_back(std::move(it->second));
                it->second = std::move(task);  // the event already queued runs the latest
            } else {
                state_->keyed.emplace(key, std::move(task));
                queueLocked(*state_, new Payload{state_, 0, std::move(key), Kind::Keyed});
            }
        } else {
            const unsigned long long id = ++state_->nextId;
            state_->pending.emplace(id, std::move(task));
            queueLocked(*state_, new Payload{state_, id, {}, Kind::Unkeyed});
        }
    }
    dispose(state_, std::move(dropped));
    if (refused) throw InvokerClosed();
}

void MainThread::close() {
    std::vector<TaskPtr> failed;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        for (auto& [id, task] : state_->pending) failed.push_back(std::move(task));
        for (auto& [key, task] : state_->keyed) failed.push_back(std::move(task));
        state_->pending.clear();
        state_->keyed.clear();
    }
    auto closedError = std::make_exception_ptr(InvokerClosed());
    for (TaskPtr& task : failed) task->fail(closedError);
    dispose(state_, std::move(failed));
}

bool MainThread::closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

bool MainThread::onMainThread() const { return std::this_thread::get_id() == state_->owner; }

void MainThread::assertMainThread() {
    Interp* interp = Interp::currentOrNull();
    if (!interp) throw Error("no Tcl interpreter");
    if (interp->ownerThread() != std::this_thread::get_id())
        throw WrongThread("Tcl/Tk used off the thread that owns the interpreter");
}

void reportPostedFailure(std::exception_ptr e) { reportBackgroundError(values::exceptionText(e)); }

}  // namespace tk
