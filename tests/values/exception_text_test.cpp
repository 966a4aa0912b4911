// The one rule that turns a caught exception into the text a box or a log line shows.

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "values/exception_text.h"

namespace {

// A thrown type unrelated to std::exception, which must map to the fallback text.
struct NotAStdException {};

TEST(ExceptionText, OneTextForEveryKindOfException) {
    // what labels the case in failure output, error is the exception to convert and text the
    // expected result.
    struct Case {
        const char* what;
        std::exception_ptr error;
        const char* text;
    };
    // Text comes from what() of any std::exception or from a thrown std::string or C string;
    // anything else, and any empty or null text, gives "unknown error".
    const Case cases[] = {
        {"std::exception", std::make_exception_ptr(std::runtime_error("no reply")), "no reply"},
        {"a derived one", std::make_exception_ptr(std::out_of_range("block 9")), "block 9"},
        {"a thrown string", std::make_exception_ptr(std::string("lost link")), "lost link"},
        {"a thrown C string", std::make_exception_ptr("short reply"), "short reply"},
        {"no std::exception", std::make_exception_ptr(NotAStdException{}), "unknown error"},
        {"a number", std::make_exception_ptr(42), "unknown error"},
        {"std::exception without text", std::make_exception_ptr(std::runtime_error("")), "unknown error"},
        {"an empty string", std::make_exception_ptr(std::string()), "unknown error"},
        {"an empty C string", std::make_exception_ptr(""), "unknown error"},
        {"a null C string", std::make_exception_ptr(static_cast<const char*>(nullptr)), "unknown error"},
        {"no exception at all", nullptr, "unknown error"},
    };
    for (const Case& c : cases) EXPECT_EQ(values::exceptionText(c.error), c.text) << c.what;
}

// Inside a handler: the exception being handled.
TEST(ExceptionText, OfTheExceptionBeingHandled) {
    try {
        throw std::logic_error("handled here");
    } catch (...) {
        // std::current_exception inside catch(...) yields the exception in flight, so
        // exceptionText needs no catch of its own.
        EXPECT_EQ(values::exceptionText(std::current_exception()), "handled here");
    }
}

}  // namespace
