#include "values/exception_text.h"

namespace values {

std::string exceptionText(const std::exception_ptr& error) {
    const std::string unknown(kUnknownErrorText);
    if (!error) return unknown;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s != nullptr ? s : unknown;
    } catch (...) {
        return unknown;
    }
}

}  // namespace values
