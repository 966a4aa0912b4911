#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "values/utility.h"

namespace {

std::string messageOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s != nullptr ? s : "";
    } catch (...) {
        return "unknown exception";
    }
}

std::string trimmed(const std::string& s)
{
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The text of line `lineno` (from 1) of `filename`, read afresh; empty when unreadable.
std::string sourceLine(const char* filename, std::uint_least32_t lineno)
{
    if (filename == nullptr || lineno == 0) {
        return {};
    }
    std::ifstream file(filename);
    std::string line;
    for (std::uint_least32_t n = 1; std::getline(file, line); ++n) {
        if (n == lineno) {
            return trimmed(line);
        }
    }
    return {};
}

void writeFallback(const char* prefix, const char* reason) noexcept
{
    try {
        values::writeDiagnosticLine(std::string(prefix) + reason);
    } catch (...) {
        // Nothing more can be told.
    }
}

}  // namespace

void utility_except_print(bool enabled, std::source_location where) noexcept
{
    if (!enabled) {
        return;
    }
    try {
        const std::exception_ptr error = std::current_exception();
        if (!error) {
            throw std::logic_error("no exception is being handled");
        }
        const char* filename = where.file_name() != nullptr ? where.file_name() : "";
        values::writeDiagnosticLine("Exception in " + std::string(filename) + ", line " +
                                    std::to_string(where.line()) + " " +
                                    sourceLine(filename, where.line()) + ": " + messageOf(error));
    } catch (const std::exception& e) {
        writeFallback("UTILITY EXCEPT PRINT FAIL: ", e.what());
    } catch (...) {
        writeFallback("UTILITY EXCEPT PRINT FAIL: ", "unknown error");
    }
}

void utility_log(bool enabled, std::optional<std::string_view> moduleName,
                 std::optional<std::string_view> funcName, const std::optional<values::Value>& msg,
                 const std::optional<values::Value>& dataToPrint) noexcept
{
    if (!enabled) {
        return;
    }
    try {
        std::string line = "- CUSTOM LOG - MODULE:";
        line += moduleName ? std::string(*moduleName) : "UNKNOWN";
        line += ", FUNCTION:";
        line += funcName ? std::string(*funcName) : "UNKWNON";
        line += ", MSG:";
        line += msg ? values::toText(*msg) : "";
        line += ", DATA:";
        line += dataToPrint ? values::toText(*dataToPrint) : "";
        line += '\n';
        values::writeDiagnosticLine(line);
    } catch (const std::exception& e) {
        writeFallback("UTILITY LOG FAIL: ", e.what());
    } catch (...) {
        writeFallback("UTILITY LOG FAIL: ", "unknown error");
    }
}
