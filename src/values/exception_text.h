#pragma once
// The text of a caught exception: one rule for every report, box and log line that shows one.

#include <exception>
#include <string>

namespace values {

// what() of a std::exception, the text of a thrown std::string or C string; "unknown error" for
// anything else and for no exception at all.
std::string exceptionText(const std::exception_ptr& error);

}  // namespace values
