#include "app/passcode_lock.h"

#include <string>
#include <variant>

namespace app {

namespace {
// The slot as a whole number, when it holds one (a double counts when it is whole).
std::optional<long long> wholeNumber(const values::Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        if (*d >= -9.2e18 && *d <= 9.2e18 && static_cast<double>(static_cast<long long>(*d)) == *d)
            return static_cast<long long>(*d);
    }
    return std::nullopt;
}
}  // namespace

bool passcodeLockAsks(const values::Value& enableSlot) { return wholeNumber(enableSlot) == 1LL; }

bool passcodeLockOpens(const values::Value& passcodeSlot, std::optional<long long> answer) {
    const auto passcode = wholeNumber(passcodeSlot);
    return answer && passcode && *answer == *passcode;
}

}  // namespace app
