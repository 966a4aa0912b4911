#pragma once
// The main-thread invoker: only the thread that created the interpreter touches Tcl. A worker
// hands work to it with invoke (and waits for the result or the exception) or post (no wait).
// Events are queued with Tcl_ThreadQueueEvent + Tcl_ThreadAlert, so they also run inside
// nested event loops (message boxes, tkwait, update).
//
// Shutdown: close() makes every pending and every new call fail at once with
// tk::InvokerClosed, so a waiting worker leaves through its error path and can be joined.
//
// Thread checks: assertMainThread() throws tk::WrongThread (in every build) when called off the
// interpreter's thread. Throwing rather than aborting lets a worker's misuse surface through its
// normal error path and be tested; the Tcl library itself is never entered.

#include "tk/interp.h"

#include <future>
#include <memory>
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
    ~MainThread();  // close()
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    static MainThread& current();  // throws tk::Error when there is none
    static MainThread* currentOrNull();

    // Runs fn on the main thread and returns its result (or rethrows its exception). On the
    // main thread fn runs directly; on a worker the call waits. Throws InvokerClosed when the
    // invoker is closed before fn ran.
    template <class F>
    auto invoke(F fn) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (onMainThread()) return fn();
        auto task = std::make_shared<Task<R>>(std::move(fn));
        auto future = task->promise.get_future();
        submit(task, {});
        return future.get();
    }

    // Queues fn to run on the main thread and returns at once (also on the main thread, where
    // fn runs from the event loop). Every unkeyed post runs, in order. An exception from fn
    // goes to the background-error handler. Throws InvokerClosed when closed.
    template <class F>
    void post(F fn) {
        submit(std::make_shared<Task<void>>(std::move(fn), true), {});
    }
    // Keyed post: while a post with the same key waits, a new one replaces its function (the
    // latest wins, at the place of the first), so progress updates coalesce.
    template <class F>
    void post(std::string key, F fn) {
        submit(std::make_shared<Task<void>>(std::move(fn), true), std::move(key));
    }

    void close();
    bool closed() const;
    bool onMainThread() const;

    static void assertMainThread();

    struct TaskBase {
        virtual ~TaskBase() = default;
        virtual void run() = 0;                        // on the main thread
        virtual void fail(std::exception_ptr e) = 0;   // at close
    };
    struct State;

private:
    template <class R>
    struct Task : TaskBase {
        template <class F>
        explicit Task(F f, bool posted = false) : fn(std::move(f)), isPost(posted) {}
        std::function<R()> fn;
        std::promise<R> promise;
        bool isPost;
        void run() override;
        void fail(std::exception_ptr e) override {
            if (!isPost) promise.set_exception(e);
        }
    };

    void submit(std::shared_ptr<TaskBase> task, std::string key);

    std::shared_ptr<State> state_;
};

// Reports an exception of a posted task (used by Task::run).
void reportPostedFailure(std::exception_ptr e);

template <class R>
void MainThread::Task<R>::run() {
    if (isPost) {
        try {
            fn();
        } catch (...) {
            reportPostedFailure(std::current_exception());
        }
        return;
    }
    try {
        if constexpr (std::is_void_v<R>) {
            fn();
            promise.set_value();
        } else {
            promise.set_value(fn());
        }
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
}

}  // namespace tk
