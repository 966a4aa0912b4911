#include "values/exception_text.h"

namespace values {

std::string exceptionText(const std::exception_ptr& error) {
    static constexpr const char* kUnknown = "unknown error";
    if (!error) return kUnknown;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s != nullptr ? s : kUnknown;
    } catch (...) {
        return kUnknown;
    }
}

}  // namespace values
