// The Tcl side of the layer without a display: text conversion, words, calls, commands and the
// thread check.
#include "tk/command.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/var.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::string_literals;

class TclOnly : public testing::Test {
protected:
    // One interpreter serves the whole suite, since a second one cannot exist at the same time.
    static void SetUpTestSuite() { interp = new tk::Interp(tk::Interp::Mode::TclOnly); }
    static void TearDownTestSuite() {
        delete interp;
        interp = nullptr;
    }
    static tk::Interp* interp;
};
tk::Interp* TclOnly::interp = nullptr;

TEST_F(TclOnly, TextWithNulAndNonAsciiRoundTrips) {
    for (const std::string& text : {"a\0b"s, "\0\0"s, "Grüße ✓"s, "\xC0\x80"s.substr(0, 1), ""s}) {
        tk::Obj obj = tk::Obj::fromText(text);
        EXPECT_EQ(obj.text(), text);
        // Whatever the text, the length read as text and as an integer agree.
        EXPECT_EQ(tk::callText({"string", "length", text}), std::to_string(tk::callInt({"string", "length", text})));
    }
    // Tcl counts the NUL as one character.
    EXPECT_EQ(tk::callInt({"string", "length", "a\0b"s}), 3);
    EXPECT_EQ(tk::callInt({"string", "length", "Grüße"}), 5);
    EXPECT_EQ(tk::callText({"encoding", "system"}), "utf-8");
}

TEST_F(TclOnly, ListsKeepTheirWords) {
    // A Word built from a vector becomes a nested list, so its second element stays the one word
    // "y z".
    tk::Obj l = tk::list({"a b", "{", 3, 2.5, tk::Word(std::vector<tk::Word>{"x", "y z"})});
    auto items = l.elements();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text(), "a b");
    EXPECT_EQ(items[1].text(), "{");
    EXPECT_EQ(items[2].text(), "3");
    EXPECT_EQ(items[3].text(), "2.5");
    EXPECT_EQ(items[4].elements().at(1).text(), "y z");
    // Text with an unbalanced brace cannot be split into list elements, and the split throws.
    EXPECT_THROW(tk::Obj::fromText("{unbalanced").elements(), tk::Error);
}

TEST_F(TclOnly, OnlyOneInterpreterAtATime) {
    EXPECT_THROW(tk::Interp second(tk::Interp::Mode::TclOnly), tk::Error);
    EXPECT_EQ(&tk::Interp::current(), interp);
}

TEST_F(TclOnly, CommandsAndVariablesWorkWithoutTk) {
    tk::Var var;
    tk::Command join(
        [](const tk::Args& args) {
            std::string out;
            for (const auto& a : args) out += "<" + a + ">";
            return out;
        },
        "join");
    var.set("[exit 1]");
    // Each argument reaches the command as one literal word: neither the bracketed command nor
    // "$x" is substituted, so nothing runs and no variable is read.
    EXPECT_EQ(tk::callText({join.name(), var.get(), "$x"}), "<[exit 1]><$x>");
}

TEST_F(TclOnly, OtherThreadsAreRefusedBeforeTclIsEntered) {
    int refused = 0;
    // Each of the three entry points is tried from a thread that is not the interpreter's and must
    // throw WrongThread.
    std::thread worker([&] {
        try {
            tk::call({"set", "::y", 1});
        } catch (const tk::WrongThread&) {
            ++refused;
        }
        try {
            tk::Command c([] {});
        } catch (const tk::WrongThread&) {
            ++refused;
        }
        try {
            tk::MainThread::assertMainThread();
        } catch (const tk::WrongThread&) {
            ++refused;
        }
    });
    worker.join();
    EXPECT_EQ(refused, 3);
    // ::y was never created, so the refused call was stopped before it reached Tcl.
    EXPECT_EQ(tk::callText({"info", "exists", "::y"}), "0");
}

TEST_F(TclOnly, InvokerRunsWorkersCallsFromTheEventLoop) {
    tk::MainThread mt;
    std::atomic<bool> done{false};
    int value = 0;
    std::thread worker([&] {
        // The worker only gets its value once the main thread has run the lambda.
        value = mt.invoke([] { return static_cast<int>(tk::callInt({"expr", "6*7"})); });
        done = true;
    });
    while (!done) Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT);
    worker.join();
    EXPECT_EQ(value, 42);
}

}  // namespace
