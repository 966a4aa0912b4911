/*
 * Implements the Number helpers: whole numbers stay in long long, with overflow clamped to the
 * nearest limit, and any double operand sends the arithmetic through double.
 */
#include "gui/number.h"

#include <limits>

namespace gui {

double toDouble(const Number& n) {
    if (const auto* i = std::get_if<long long>(&n)) return static_cast<double>(*i);
    return std::get<double>(n);
}

bool isWhole(const Number& n) { return std::holds_alternative<long long>(n); }

namespace {

// Overflow of x + y can only go the way y points: a positive y runs past max, a negative one past
// min. sub passes the opposite test. Examples: max + 1 gives max, and min - 1 gives min.
long long saturate(bool overflowed, long long result, bool towardsMax) {
    if (!overflowed) return result;
    return towardsMax ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
}

}  // namespace

Number add(const Number& a, const Number& b) {
    if (isWhole(a) && isWhole(b)) {
        const long long x = std::get<long long>(a);
        const long long y = std::get<long long>(b);
        long long r = 0;
        const bool over = __builtin_add_overflow(x, y, &r);
        return saturate(over, r, y > 0);
    }
    return toDouble(a) + toDouble(b);
}

Number sub(const Number& a, const Number& b) {
    if (isWhole(a) && isWhole(b)) {
        const long long x = std::get<long long>(a);
        const long long y = std::get<long long>(b);
        long long r = 0;
        const bool over = __builtin_sub_overflow(x, y, &r);
        return saturate(over, r, y < 0);
    }
    return toDouble(a) - toDouble(b);
}

int compare(const Number& a, const Number& b) {
    if (isWhole(a) && isWhole(b)) {
        const long long x = std::get<long long>(a);
        const long long y = std::get<long long>(b);
        // Gives -1, 0 or 1, never the raw difference, which could itself overflow.
        return (x > y) - (x < y);
    }
    // long double holds every long long exactly, and every double.
    const long double x =
        isWhole(a) ? static_cast<long double>(std::get<long long>(a)) : static_cast<long double>(std::get<double>(a));
    const long double y =
        isWhole(b) ? static_cast<long double>(std::get<long long>(b)) : static_cast<long double>(std::get<double>(b));
    return (x > y) - (x < y);
}

values::Value toValue(const Number& n) {
    // Keeps the alternative, so a whole 3 stays a whole value and 3.0 stays a double.
    if (isWhole(n)) return std::get<long long>(n);
    return std::get<double>(n);
}

}  // namespace gui
