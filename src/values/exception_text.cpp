#include "values/exception_text.h"

namespace values {
namespace {

std::string orUnknown(std::string text) { return text.empty() ? std::string(kUnknownErrorText) : text; }

}  // namespace

std::string exceptionText(const std::exception_ptr& error) {
    if (!error) return std::string(kUnknownErrorText);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return orUnknown(e.what());
    } catch (const std::string& s) {
        return orUnknown(s);
    } catch (const char* s) {
        return orUnknown(s != nullptr ? s : "");
    } catch (...) {
        return std::string(kUnknownErrorText);
    }
}

}  // namespace values
