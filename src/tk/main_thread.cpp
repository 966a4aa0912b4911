#include "tk/main_thread.h"

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

namespace tk {

struct MainThread::State {
    std::mutex mutex;
    bool closed = false;
    Tcl_ThreadId tclThread = nullptr;
    std::thread::id owner;
    unsigned long long nextId = 0;
    std::unordered_map<unsigned long long, std::shared_ptr<TaskBase>> pending;  // unkeyed
    std::map<std::string, std::shared_ptr<TaskBase>> keyed;                     // latest per key
};

namespace {

std::atomic<MainThread*> g_current{nullptr};

struct Payload {
    std::shared_ptr<MainThread::State> state;
    unsigned long long id = 0;
    std::string key;
    bool keyed = false;
};

struct InvokeEvent {
    Tcl_Event header;  // first: Tcl frees the event through it
    Payload* payload;
};

int eventProc(Tcl_Event* event, int /*flags*/) {
    Payload* payload = reinterpret_cast<InvokeEvent*>(event)->payload;
    std::shared_ptr<MainThread::TaskBase> task;
    {
        std::lock_guard lock(payload->state->mutex);
        if (payload->keyed) {
            auto it = payload->state->keyed.find(payload->key);
            if (it != payload->state->keyed.end()) {
                task = std::move(it->second);
                payload->state->keyed.erase(it);
            }
        } else {
            auto it = payload->state->pending.find(payload->id);
            if (it != payload->state->pending.end()) {
                task = std::move(it->second);
                payload->state->pending.erase(it);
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
    g_current.compare_exchange_strong(none, this);
}

MainThread::~MainThread() {
    close();
    // Events still queued for us hold payloads: drop them with the events.
    if (onMainThread()) Tcl_DeleteEvents(deleteOurs, state_.get());
    MainThread* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

MainThread& MainThread::current() {
    MainThread* mt = g_current.load();
    if (!mt) throw Error("no main-thread invoker");
    return *mt;
}

MainThread* MainThread::currentOrNull() { return g_current.load(); }

void MainThread::submit(std::shared_ptr<TaskBase> task, std::string key) {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) throw InvokerClosed();
    auto* payload = new Payload{state_, 0, {}, false};
    if (!key.empty()) {
        auto it = state_->keyed.find(key);
        if (it != state_->keyed.end()) {
            it->second = std::move(task);  // the event already queued runs the latest
            delete payload;
            return;
        }
        state_->keyed.emplace(key, std::move(task));
        payload->keyed = true;
        payload->key = std::move(key);
    } else {
        payload->id = ++state_->nextId;
        state_->pending.emplace(payload->id, std::move(task));
    }
    auto* event = static_cast<InvokeEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(InvokeEvent))));
    event->header.proc = eventProc;
    event->header.nextPtr = nullptr;
    event->payload = payload;
    Tcl_ThreadQueueEvent(state_->tclThread, &event->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(state_->tclThread);
}

void MainThread::close() {
    std::unordered_map<unsigned long long, std::shared_ptr<TaskBase>> pending;
    std::map<std::string, std::shared_ptr<TaskBase>> keyed;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        pending.swap(state_->pending);
        keyed.swap(state_->keyed);
    }
    auto closedError = std::make_exception_ptr(InvokerClosed());
    for (auto& [id, task] : pending) task->fail(closedError);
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

void reportPostedFailure(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        reportBackgroundError(ex.what());
    } catch (...) {
        reportBackgroundError("unknown C++ exception in a posted task");
    }
}

}  // namespace tk
