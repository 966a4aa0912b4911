#pragma once
// The text of a caught exception: one rule for every report, box and log line that shows one.

#include <exception>
#include <string>
#include <string_view>

namespace values {

// What a report, box or log line says of an error that carries no text of its own.
inline constexpr std::string_view kUnknownErrorText = "unknown error";

// An error's text as it is shown: kUnknownErrorText when it is empty.
std::string errorText(std::string_view text);

// what() of a std::exception, the text of a thrown std::string or C string (errorText of each);
// kUnknownErrorText for anything else, and for no exception at all.
std::string exceptionText(const std::exception_ptr& error);

}  // namespace values
