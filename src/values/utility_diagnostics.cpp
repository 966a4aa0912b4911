/*
 * Writes diagnostic lines of two kinds. One reports the exception being handled, together with the
 * text of its source line read back from disk. The other is a custom log line built from optional
 * parts. Both public entry points return at once when disabled and never throw. Any failure while
 * building or writing a report falls back to a single line that names that failure.
 */
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "values/exception_text.h"
#include "values/utility.h"

namespace {

std::string trimmed(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    // find_last_not_of cannot fail here, since a non-blank character exists at first.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The text of line `lineno` (from 1) of `filename`, read afresh; empty when unreadable.
std::string sourceLine(const std::string& filename, std::uint_least32_t lineno) {
    if (filename.empty() || lineno == 0) {
        return {};
    }
    std::ifstream file(filename);
    std::string line;
    // Reads line by line until the wanted line. A file that cannot be opened, or a line past the
    // end, leaves the loop without a result.
    for (std::uint_least32_t n = 1; std::getline(file, line); ++n) {
        if (n == lineno) {
            return trimmed(line);
        }
    }
    return {};
}

// The line of a report that failed, naming the exception being handled.
void writeFallback(const char* prefix) noexcept {
    try {
        // Only called from a catch block, so the current exception is the one that broke the
        // report.
        values::writeDiagnosticLine(prefix + values::exceptionText(std::current_exception()));
    } catch (...) {
        // Nothing more can be told.
    }
}

}  // namespace

void utility_except_print(bool enabled, std::source_location where) noexcept {
    utility_except_print(enabled, where.file_name() != nullptr ? where.file_name() : "", where.line());
}

void utility_except_print(bool enabled, std::string_view filename, std::uint_least32_t lineno) noexcept {
    if (!enabled) {
        return;
    }
    try {
        const std::exception_ptr error = std::current_exception();
        if (!error) {
            // Thrown on purpose so that the fallback names the cause: "UTILITY EXCEPT PRINT FAIL:
            // " followed by this message.
            throw std::logic_error("no exception is being handled");
        }
        const std::string file(filename);
        values::writeDiagnosticLine("Exception in " + file + ", line " + std::to_string(lineno) + " " +
                                    sourceLine(file, lineno) + ": " + values::exceptionText(error));
    } catch (...) {
        writeFallback("UTILITY EXCEPT PRINT FAIL: ");
    }
}

void utility_log(bool enabled, std::optional<std::string_view> moduleName, std::optional<std::string_view> funcName,
                 const values::Value& msg, const values::Value& dataToPrint) noexcept {
    if (!enabled) {
        return;
    }
    try {
        std::string line = "- CUSTOM LOG - MODULE:";
        line += moduleName ? std::string(*moduleName) : "UNKNOWN";
        line += ", FUNCTION:";
        line += funcName ? std::string(*funcName) : "UNKWNON";
        line += ", MSG:";
        line += values::toText(msg);
        line += ", DATA:";
        line += values::toText(dataToPrint);
        line += '\n';
        values::writeDiagnosticLine(line);
    } catch (...) {
        writeFallback("UTILITY LOG FAIL: ");
    }
}
