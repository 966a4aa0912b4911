/*
 * Turns an error into its shown text, mapping every empty or missing text to kUnknownErrorText.
 */
#include "values/exception_text.h"

namespace values {

std::string errorText(std::string_view text) { return std::string(text.empty() ? kUnknownErrorText : text); }

std::string exceptionText(const std::exception_ptr& error) {
    if (!error) return std::string(kUnknownErrorText);
    try {
        // Rethrowing is the only way to learn which kind of exception the pointer holds.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e.what());
    } catch (const std::string& s) {
        return errorText(s);
    } catch (const char* s) {
        return errorText(s != nullptr ? s : "");
    } catch (...) {
        return std::string(kUnknownErrorText);
    }
}

}  // namespace values
