// The main-thread invoker: workers reach Tk only through it, and shutdown never strands them.
#include "tktest.h"
#include "tk/dialogs.h"
#include "tk/main_thread.h"
#include "tk/var.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(MainThread, OnTheMainThreadInvokeRunsDirectly) {
    tk::MainThread& mt = tktest::mainThread();
    EXPECT_TRUE(mt.onMainThread());
    EXPECT_EQ(mt.invoke([] { return 41 + 1; }), 42);
    EXPECT_THROW(mt.invoke([]() -> int { throw std::out_of_range("x"); }), std::out_of_range);
}

TEST(MainThread, AWorkerReportsProgressAndGetsAnAnswerWhileTheLoopRuns) {
    tk::MainThread& mt = tktest::mainThread();
    tk::Var progress;
    tk::Var result;
    tktest::dialogs().answerYesNo(true);
    std::atomic<bool> finished{false};
    bool answer = false;
    std::string seenProgress;

    std::thread worker([&] {
        for (int block = 1; block <= 73; ++block) mt.post("progress", [&, block] { progress.setNumber(block); });
        // Waits for the main thread, which shows the box and returns the answer.
        answer = mt.invoke([] { return tk::dialogs().yesNo("Upload", "Replace everything?"); });
        seenProgress = mt.invoke([&] { return progress.get(); });
        mt.invoke([&] { result.set("done [exec nothing]"); });
        finished = true;
    });
    EXPECT_TRUE(tktest::waitUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(seenProgress, "73");  // the latest progress wins
    EXPECT_EQ(result.get(), "done [exec nothing]");
    ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
    EXPECT_EQ(tktest::dialogs().calls()[0],
              (tktest::DialogCall{tktest::DialogCall::Kind::YesNo, "Upload", "Replace everything?"}));
}

TEST(MainThread, ExceptionsComeBackToTheWorker) {
    tk::MainThread& mt = tktest::mainThread();
    std::atomic<bool> finished{false};
    std::string caught;
    std::thread worker([&] {
        try {
            mt.invoke([]() -> int { throw std::runtime_error("no such window"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        try {
            mt.invoke([] { tk::call({"winfo", "width", ".missing"}); });
        } catch (const tk::Error& e) {
            caught += " | tk";
        }
        finished = true;
    });
    EXPECT_TRUE(tktest::waitUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(caught, "no such window | tk");
}

TEST(MainThread, TclFromAWorkerIsRefused) {
    std::string caught;
    std::thread worker([&] {
        try {
            tk::call({"set", "::x", 1});
        } catch (const tk::WrongThread& e) {
            caught = "WrongThread";
        }
        try {
            tk::Var v("zephrinAnything");
            v.get();
        } catch (const tk::WrongThread&) {
            caught += "+var";
        }
    });
    worker.join();
    EXPECT_EQ(caught, "WrongThread+var");
    EXPECT_EQ(tk::callText({"info", "exists", "::x"}), "0");
}

TEST(MainThread, ManyThreadsPostingLoseNothingAndKeepTheirOrder) {
    tk::MainThread& mt = tktest::mainThread();
    constexpr int kThreads = 6, kPosts = 400;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) mt.post([&, t, i] { seen[static_cast<size_t>(t)].push_back(i); });
        });
    }
    for (auto& w : workers) w.join();
    tktest::update();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[static_cast<size_t>(t)].size(), static_cast<size_t>(kPosts)) << t;
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], i);
    }
}

TEST(MainThread, KeyedPostsCoalesceToTheLatest) {
    tk::MainThread& mt = tktest::mainThread();
    std::vector<int> progress;
    std::vector<int> other;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                mt.post("bar", [&, i] { progress.push_back(i); });
                if (t == 0) mt.post("label", [&, i] { other.push_back(i); });
            }
        });
    }
    for (auto& w : workers) w.join();
    tktest::update();  // nothing ran while the workers posted: one run per key
    EXPECT_EQ(progress, std::vector<int>{99});
    EXPECT_EQ(other, std::vector<int>{99});
    mt.post("bar", [&] { progress.push_back(-1); });
    tktest::update();
    EXPECT_EQ(progress, (std::vector<int>{99, -1}));
}

TEST(MainThread, PostedFailuresGoToTheBackgroundErrorHandler) {
    tktest::mainThread().post([] { throw std::runtime_error("progress window gone"); });
    tktest::mainThread().post([] { throw 42; });
    tktest::update();
    EXPECT_EQ(tktest::takeBackgroundErrors(), (std::vector<std::string>{"progress window gone", "unknown error"}));
}

TEST(MainThread, CloseFailsAWaitingWorkerAtOnceAndRefusesNewCalls) {
    tk::MainThread own;  // a second invoker of the same thread, closed by this test alone
    std::atomic<int> stage{0};
    std::string outcome;
    bool ran = false;
    std::thread worker([&] {
        try {
            stage = 1;
            own.invoke([&] { ran = true; });  // waits: the main thread does not run events
            outcome = "returned";
        } catch (const tk::InvokerClosed&) {
            outcome = "closed";
        }
        try {
            own.post([] {});
        } catch (const tk::InvokerClosed&) {
            outcome += "+post refused";
        }
        try {
            own.invoke([] { return 1; });
        } catch (const tk::InvokerClosed&) {
            outcome += "+invoke refused";
        }
    });
    while (stage.load() == 0) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // the worker is waiting in invoke now
    own.close();
    worker.join();  // would hang if the worker were stranded
    EXPECT_EQ(outcome, "closed+post refused+invoke refused");
    tktest::update();  // the queued event finds its task failed and runs nothing
    EXPECT_FALSE(ran);
    EXPECT_TRUE(own.closed());
}

TEST(MainThread, ShutdownWhileWorkersKeepCalling) {
    // Workers hammer an invoker that closes under them: each leaves through InvokerClosed.
    auto own = std::make_unique<tk::MainThread>();
    std::atomic<int> closedSeen{0}, calls{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            try {
                for (int i = 0;; ++i) {
                    if (t % 2) {
                        own->invoke([&] { ++calls; });
                    } else {
                        own->post("p", [&] { ++calls; });
                        std::this_thread::sleep_for(50us);
                    }
                }
            } catch (const tk::InvokerClosed&) {
                ++closedSeen;
            }
        });
    }
    tktest::waitUntil([&] { return calls.load() > 50; }, 2000);
    own->close();
    for (auto& w : workers) w.join();
    EXPECT_EQ(closedSeen.load(), 4);
    own.reset();  // drops the events still queued for it
    tktest::update();
}

// Records the thread that destroys it; with a Tcl variable beside it, as a worker's closure
// capturing a tk::Var would hold one.
struct Probe {
    explicit Probe(std::vector<std::thread::id>& deaths) : deaths_(&deaths) {}
    ~Probe() { deaths_->push_back(std::this_thread::get_id()); }
    std::vector<std::thread::id>* deaths_;
    tk::Var var;
};

TEST(MainThread, EveryClosureIsDestroyedOnTheMainThread) {
    tk::MainThread& mt = tktest::mainThread();
    const auto main = std::this_thread::get_id();
    std::vector<std::thread::id> deaths;  // written on the main thread only, or the test fails
    auto probe = [&] { return std::make_unique<Probe>(deaths); };
    struct Case {
        const char* name;
        std::function<void()> run;  // on the main thread; leaves the probes destroyed or queued
    };
    std::vector<Case> cases;
    cases.push_back({"invoke", [&] {
                         auto p = probe();
                         std::atomic<bool> done{false};
                         std::thread worker([&, q = std::move(p)]() mutable {
                             // Move-only capture; the worker gets the result only.
                             const int got = mt.invoke([r = std::move(q)] { return r ? 5 : 0; });
                             EXPECT_EQ(got, 5);
                             done = true;
                         });
                         EXPECT_TRUE(tktest::waitUntil([&] { return done.load(); }));
                         worker.join();
                     }});
    cases.push_back({"post", [&] {
                         std::thread worker(
                             [&, q = probe()]() mutable { mt.post([r = std::move(q)] { r->var.set("posted"); }); });
                         worker.join();
                         tktest::update();
                     }});
    cases.push_back({"replaced keyed post", [&] {
                         std::thread worker([&, q = probe()]() mutable {
                             mt.post("bar", [r = std::move(q)] { ADD_FAILURE() << "replaced post ran"; });
                             mt.post("bar", [] {});
                         });
                         worker.join();
                         tktest::update();
                     }});
    cases.push_back({"invoke refused by a closed invoker", [&] {
                         tk::MainThread own;
                         own.close();
                         std::thread worker([&, q = probe()]() mutable {
                             EXPECT_THROW(own.invoke([r = std::move(q)] { return 1; }), tk::InvokerClosed);
                         });
                         worker.join();
                         tktest::update();
                     }});
    cases.push_back({"invoke failed while waiting", [&] {
                         tk::MainThread own;
                         std::atomic<bool> waiting{false};
                         std::thread worker([&, q = probe()]() mutable {
                             waiting = true;
                             EXPECT_THROW(own.invoke([r = std::move(q)] { return 1; }), tk::InvokerClosed);
                         });
                         while (!waiting.load()) std::this_thread::sleep_for(1ms);
                         std::this_thread::sleep_for(20ms);
                         own.close();
                         worker.join();
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deaths.clear();
        c.run();
        ASSERT_EQ(deaths.size(), 1u);
        EXPECT_EQ(deaths[0], main);
    }
}

// Tk waits for a new toplevel to be mapped servicing window events only, and holds back every
// other window's events meanwhile: a box opened there could never be answered. A worker's closure
// queued before such a wait stays queued through it and runs at the next loop that takes every
// kind of event.
TEST(MainThread, AClosureWaitsWhileTkServicesOnlyWindowEvents) {
    tk::MainThread& mt = tktest::mainThread();
    int runs = 0;
    bool restricted = false;
    std::thread worker([&] {
        mt.post([&] {
            ++runs;
            restricted = tktest::tkRestrictsEvents();
        });
    });
    worker.join();

    // Only the idle handlers run: they map the new toplevel, and Tk waits for the map.
    tk::call({"toplevel", ".mapped"});
    tk::call({"update", "idletasks"});
    EXPECT_EQ(tk::callText({"winfo", "ismapped", ".mapped"}), "1");
    EXPECT_EQ(runs, 0);
    // The queue serviced as Tk's waits service it.
    while (Tcl_ServiceEvent(TCL_WINDOW_EVENTS)) {}
    EXPECT_EQ(runs, 0);

    // A loop that names every kind of event takes it, as one that asks for all does.
    while (Tcl_ServiceEvent(TCL_WINDOW_EVENTS | TCL_FILE_EVENTS | TCL_TIMER_EVENTS | TCL_IDLE_EVENTS)) {}
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(restricted);
}

TEST(MainThread, TclObjectsAreNotMadeOnAWorker) {
    std::string caught;
    std::thread worker([&] {
        try {
            tk::Word word(std::string("text"));
        } catch (const tk::WrongThread& e) {
            caught = e.what();
        }
        try {
            tk::Word number(7);
        } catch (const tk::WrongThread&) {
            caught += " | number";
        }
        try {
            tk::Obj::fromText("x");
        } catch (const tk::WrongThread&) {
            caught += " | obj";
        }
    });
    worker.join();
    EXPECT_EQ(caught, "a Tcl object created off the main thread | number | obj");
}

}  // namespace
