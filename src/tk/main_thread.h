#pragma once
// The main-thread invoker: only the thread that created the interpreter touches Tcl. A worker
// hands work to it with invoke (and waits for the result or the exception) or post (no wait).
// Events are queued with Tcl_ThreadQueueEvent + Tcl_ThreadAlert, so they also run inside
// nested event loops that take every kind of event (message boxes, tkwait, update), but never
// inside one that services only some kinds (Tk's wait for a toplevel to map, `update
// idletasks`): they stay queued until the next full loop.
//
// Every closure handed over is run and destroyed on the main thread, never on the worker: a
// closure may capture a tk::Var or a Tcl object, whose destruction off the main thread would
// corrupt Tcl. The worker keeps only the result. This holds for a keyed post that a newer one
// replaces and for a call refused because the invoker closed: such closures are handed to the
// main thread to be destroyed there. Move-only callables are accepted.
//
// Shutdown: close() makes every pending and every new call fail at once with
// tk::InvokerClosed, so a waiting worker leaves through its error path and can be joined.
//
// Thread checks: assertMainThread() throws tk::WrongThread (in every build) when called off the
// interpreter's thread. Throwing rather than aborting lets a worker's misuse surface through its
// normal error path and be tested; the Tcl library itself is never entered.

#include "tk/interp.h"

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace tk {

class InvokerClosed : public std::runtime_error {
public:
    InvokerClosed() : std::runtime_error("the main-thread invoker is closed") {}
};

class MainThread {
public:
    // Created on the thread that owns the interpreter. The first live instance is current().
    MainThread();
    ~MainThread();  // close(), then destroys on this thread every closure still held
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    static MainThread& current();  // throws tk::Error when there is none
    static MainThread* currentOrNull();

    // Runs fn on the main thread and returns its result (or rethrows its exception). On the
    // main thread fn runs directly; on a worker the call waits. Throws InvokerClosed when the
    // invoker is closed before fn ran.
    template <class F>
    auto invoke(F&& fn) -> std::invoke_result_t<std::decay_t<F>&> {
        using Fn = std::decay_t<F>;
        using R = std::invoke_result_t<Fn&>;
        if (onMainThread()) {
            Fn local(std::forward<F>(fn));
            return local();
        }
        auto task = std::make_unique<Task<R, Fn>>(std::forward<F>(fn), false);
        auto future = task->promise.get_future();
        submit(std::move(task), {});
        return future.get();
    }

    // Queues fn to run on the main thread and returns at once (also on the main thread, where
    // fn runs from the event loop). Every unkeyed post runs, in order. An exception from fn
    // goes to the background-error handler. Throws InvokerClosed when closed.
    template <class F>
    void post(F&& fn) {
        submit(std::make_unique<Task<void, std::decay_t<F>>>(std::forward<F>(fn), true), {});
    }
    // Keyed post: while a post with the same key waits, a new one replaces its function (the
    // latest wins, at the place of the first), so progress updates coalesce.
    template <class F>
    void post(std::string key, F&& fn) {
        submit(std::make_unique<Task<void, std::decay_t<F>>>(std::forward<F>(fn), true), std::move(key));
    }

    // Call on the main thread (a call from elsewhere still fails every waiting worker, and the
    // closures go to the main thread to be destroyed).
    void close();
    bool closed() const;
    bool onMainThread() const;

    static void assertMainThread();

    struct TaskBase {
        virtual ~TaskBase() = default;
        virtual void run() = 0;                       // on the main thread
        virtual void fail(std::exception_ptr e) = 0;  // at close: wakes the waiting worker
    };
    struct State;

private:
    template <class R, class F>
    struct Task : TaskBase {
        template <class G>
        Task(G&& f, bool posted) : fn(std::in_place, std::forward<G>(f)), isPost(posted) {}
        std::optional<F> fn;  // reset on the main thread before the worker is woken
        std::promise<R> promise;
        bool isPost;
        void run() override;
        void fail(std::exception_ptr e) override {
            if (!isPost) promise.set_exception(e);
        }
    };

    void submit(std::unique_ptr<TaskBase> task, std::string key);

    std::shared_ptr<State> state_;
};

// Reports an exception of a posted task (used by Task::run).
void reportPostedFailure(std::exception_ptr e);

template <class R, class F>
void MainThread::Task<R, F>::run() {
    if (isPost) {
        try {
            (*fn)();
        } catch (...) {
            reportPostedFailure(std::current_exception());
        }
        fn.reset();
        return;
    }
    try {
        if constexpr (std::is_void_v<R>) {
            (*fn)();
            fn.reset();
            promise.set_value();
        } else {
            R result = (*fn)();
            fn.reset();
            promise.set_value(std::move(result));
        }
    } catch (...) {
        fn.reset();
        promise.set_exception(std::current_exception());
    }
}

}  // namespace tk
