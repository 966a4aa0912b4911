/*
 * Tests utility_except_print and utility_log, which write to a diagnostic stream that each test
 * redirects into a string. utility_except_print, called while the current thread handles an
 * exception, prints the file, line, that line's source text and the exception's message; outside a
 * handler it prints a failure line instead. utility_log prints one line of module, function,
 * message and data followed by an empty line, and lines from concurrent threads must stay whole. A
 * false first argument silences both.
 */
#include <gtest/gtest.h>

#include <source_location>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "values/utility.h"

namespace {

// out_ is declared before capture_, so it is constructed before capture_ binds to it and destroyed
// after capture_.
class Diagnostics : public ::testing::Test {
protected:
    std::ostringstream out_;
    values::ScopedDiagnosticStream capture_{out_};
};

[[noreturn]] void raiseDeep() { throw std::runtime_error("deep failure"); }

void callsDeeper() { raiseDeep(); }

std::string expectedLine(const std::source_location& at, const std::string& text, const std::string& message) {
    return "Exception in " + std::string(at.file_name()) + ", line " + std::to_string(at.line()) + " " + text + ": " +
           message + "\n";
}

TEST_F(Diagnostics, SwitchOffPrintsNothing) {
    // With false nothing is printed, even outside a handler where true would print a failure line.
    utility_except_print(false);
    try {
        throw std::runtime_error("x");
    } catch (...) {
        utility_except_print(false);
    }
    utility_log(false, "mod", "fn", "msg", 1);
    EXPECT_EQ(out_.str(), "");
}

TEST_F(Diagnostics, ExceptPrintTellsTheGuardedStatementAndTheMessage) {
    // The location reported is the one passed in, the guarded statement, not where raiseDeep
    // threw.
    std::source_location at;
    try {
        // The line printed is the source line: both statements stand on it.
        // clang-format off
        at = std::source_location::current(); callsDeeper();
        // clang-format on
    } catch (const std::exception&) {
        utility_except_print(true, at);
    }
    // The printed source text is the line without its leading indentation.
    EXPECT_EQ(out_.str(), expectedLine(at, "at = std::source_location::current(); callsDeeper();", "deep failure"));
}

// Without a location the default is the line of the call itself.
TEST_F(Diagnostics, ExceptPrintDefaultsToTheLineOfTheCall) {
    std::source_location at;
    try {
        throw std::out_of_range("short reply");
    } catch (...) {
        // clang-format off
        at = std::source_location::current(); utility_except_print(true);
        // clang-format on
    }
    EXPECT_EQ(out_.str(),
              expectedLine(at, "at = std::source_location::current(); utility_except_print(true);", "short reply"));
}

// When the file cannot be opened or has no such line, the source text stays empty, which leaves a
// space before the colon; a thrown int gives "unknown error".
TEST_F(Diagnostics, ExceptPrintKeepsTheBlankWhenTheSourceCannotBeRead) {
    try {
        throw 42;
    } catch (...) {
        utility_except_print(true, "/nonexistent/transfer.cpp", 17);
    }
    try {
        throw std::runtime_error("lost link");
    } catch (...) {
        utility_except_print(true, __FILE__, 100000);
    }
    EXPECT_EQ(out_.str(),
              "Exception in /nonexistent/transfer.cpp, line 17 : unknown error\n"
              "Exception in " __FILE__ ", line 100000 : lost link\n");
}

// Once the handler has ended the exception is gone, so the second call fails just as the first.
TEST_F(Diagnostics, ExceptPrintOutsideAHandlerReportsItsOwnFailure) {
    utility_except_print(true);
    try {
        throw std::runtime_error("handled and gone");
    } catch (...) {}
    utility_except_print(true);
    const std::string fail = "UTILITY EXCEPT PRINT FAIL: no exception is being handled\n";
    EXPECT_EQ(out_.str(), fail + fail);
}

// The exception being handled belongs to a thread, so the worker finds none even while the main
// thread is inside its catch.
TEST_F(Diagnostics, ExceptPrintSeesOnlyItsOwnThreadsException) {
    try {
        throw std::runtime_error("main thread only");
    } catch (...) {
        std::thread worker([] { utility_except_print(true); });
        worker.join();
    }
    EXPECT_EQ(out_.str(), "UTILITY EXCEPT PRINT FAIL: no exception is being handled\n");
}

// Missing parts print as defaults, UNKNOWN for the module and UNKWNON for the function, with empty
// message and data; a Value message prints like toText, as 20.0.
TEST_F(Diagnostics, LogLineIsFollowedByAnEmptyLine) {
    utility_log(true);
    utility_log(true, "link", "SendAndReceive", "reply", 42);
    utility_log(true, "values", std::nullopt, std::string(), 2.5);
    utility_log(true, "m", "f", values::Value{20.0}, std::string("text"));
    EXPECT_EQ(out_.str(),
              "- CUSTOM LOG - MODULE:UNKNOWN, FUNCTION:UNKWNON, MSG:, DATA:\n\n"
              "- CUSTOM LOG - MODULE:link, FUNCTION:SendAndReceive, MSG:reply, DATA:42\n\n"
              "- CUSTOM LOG - MODULE:values, FUNCTION:UNKWNON, MSG:, DATA:2.5\n\n"
              "- CUSTOM LOG - MODULE:m, FUNCTION:f, MSG:20.0, DATA:text\n\n");
}

// Each of the 4000 log lines must begin with one writer's complete prefix; the empty line after
// each is skipped when counting.
TEST_F(Diagnostics, LinesOfTwoThreadsNeverInterleave) {
    constexpr int kLines = 2000;
    const auto writer = [](const char* name) {
        for (int i = 0; i < kLines; ++i) {
            utility_log(true, name, "worker", "a fairly long message to widen the race", i);
        }
    };
    std::thread a(writer, "alpha");
    std::thread b(writer, "beta");
    a.join();
    b.join();
    std::istringstream lines(out_.str());
    int logLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            continue;
        }
        ++logLines;
        const bool alpha = line.rfind("- CUSTOM LOG - MODULE:alpha, FUNCTION:worker, MSG:a fairly", 0) == 0;
        const bool beta = line.rfind("- CUSTOM LOG - MODULE:beta, FUNCTION:worker, MSG:a fairly", 0) == 0;
        ASSERT_TRUE(alpha || beta) << line;
    }
    EXPECT_EQ(logLines, 2 * kLines);
}

}  // namespace
