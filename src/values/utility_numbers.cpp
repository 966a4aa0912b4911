/*
 * Implements the numeric helpers: packing and reading register bytes, scaling and cutting doubles
 * to whole numbers, multiplying stored values by type, comparing value lists across numeric kinds,
 * and decimal floor, ceil and round. Cuts to long long go through truncateToLongLong, which
 * refuses non-finite and out-of-range values. Scaling by ten uses powerOfTen. FLOOR and CEIL edit
 * the digits of formatDouble's text instead of doing arithmetic on the double.
 */
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

#include "values/utility.h"

namespace values::detail {

void appendValBytes(std::uint64_t bits, int valueByteSpan, Bytes& array) {
    // Most significant byte first: 0x12345678 with span 4 gives 12 34 56 78, and span 2 keeps only
    // 56 78.
    if (valueByteSpan == 4) {
        array.push_back(static_cast<std::uint8_t>((bits >> 24) & 0xFFU));
        array.push_back(static_cast<std::uint8_t>((bits >> 16) & 0xFFU));
    }
    if (valueByteSpan == 4 || valueByteSpan == 2) {
        array.push_back(static_cast<std::uint8_t>((bits >> 8) & 0xFFU));
        array.push_back(static_cast<std::uint8_t>(bits & 0xFFU));
    }
}

void appendEepromBytes(std::uint64_t bits, bool negative, int eepromByteSpan, Bytes& array) {
    if (eepromByteSpan == 4 || eepromByteSpan == 2) {
        // Least significant byte first: 0x12345678 with span 4 gives 78 56 34 12.
        array.push_back(static_cast<std::uint8_t>(bits & 0xFFU));
        array.push_back(static_cast<std::uint8_t>((bits >> 8) & 0xFFU));
        if (eepromByteSpan == 4) {
            array.push_back(static_cast<std::uint8_t>((bits >> 16) & 0xFFU));
            array.push_back(static_cast<std::uint8_t>((bits >> 24) & 0xFFU));
        }
        return;
    }
    // Single-byte case: 255 is appended, while 256 or -1 throws.
    if (negative || bits > 0xFFU) {
        throw std::out_of_range("utility_appendEepromBytes: value does not fit in one byte");
    }
    array.push_back(static_cast<std::uint8_t>(bits));
}

}  // namespace values::detail

namespace {

double powerOfTen(int n) {
    // Exact for 0..22, as the decimal scaling of stored values needs.
    if (n >= 0 && n <= 22) {
        double p = 1.0;
        for (int i = 0; i < n; ++i) {
            p *= 10.0;
        }
        return p;
    }
    return std::pow(10.0, n);
}

long long truncateToLongLong(double v) {
    if (!std::isfinite(v)) {
        throw std::domain_error("cannot cut a non-finite value to a whole number: " + values::formatDouble(v));
    }
    const double t = std::trunc(v);
    // 2^63 is exact as a double; [-2^63, 2^63) is the range of long long.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) {
        throw std::overflow_error("value too large for a whole number: " + values::formatDouble(v));
    }
    return static_cast<long long>(t);
}

double asNumber(const values::Value& value, std::string_view valueType) {
    if (const auto* i = std::get_if<long long>(&value)) {
        return static_cast<double>(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    throw std::invalid_argument("utility_evalMultipliedValue: text value for type " + std::string(valueType));
}

// Exact comparison of a whole number with a double (1 == 1.0, 2^53 + 1 != 2^53).
bool sameNumber(long long i, double d) {
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
        return false;
    }
    return static_cast<long long>(d) == i;
}

bool sameValue(const values::Value& a, const values::Value& b) {
    const auto* ai = std::get_if<long long>(&a);
    const auto* bi = std::get_if<long long>(&b);
    const auto* ad = std::get_if<double>(&a);
    const auto* bd = std::get_if<double>(&b);
    if (ai != nullptr && bd != nullptr) {
        return sameNumber(*ai, *bd);
    }
    if (ad != nullptr && bi != nullptr) {
        return sameNumber(*bi, *ad);
    }
    // Same kinds, or a text against anything, use variant equality, which is false across
    // different kinds ("1" against 1).
    return a == b;
}

}  // namespace

long long utility_getValFrombytes(const values::Bytes& array, std::size_t startInd, int valueByteSpan,
                                  std::optional<int> nms) {
    // A byte source other than none or QXRFILE reads a single byte.
    const bool known = !nms.has_value() || *nms == UTILITY_BYTES_SOURCE_QXRFILE;
    std::size_t count = 1;
    if (known && (valueByteSpan == 4 || valueByteSpan == 2)) {
        count = static_cast<std::size_t>(valueByteSpan);
    }
    // Written without computing startInd + count, so the check cannot wrap around.
    if (startInd > array.size() || array.size() - startInd < count) {
        throw std::out_of_range("utility_getValFrombytes: " + std::to_string(count) + " byte(s) from index " +
                                std::to_string(startInd) + " but the list holds " + std::to_string(array.size()));
    }
    const auto at = [&](std::size_t k) { return static_cast<long long>(array[startInd + k]); };
    if (count == 1) {
        return at(0);
    }
    long long value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // With bytes 01 02 03 04 and span 4, no source gives 0x01020304 = 16909060, and QXRFILE
        // gives 0x04030201 = 67305985.
        const std::size_t shift = nms.has_value() ? 8 * k : 8 * (count - 1 - k);
        value |= at(k) << shift;
    }
    return value;
}

long long utility_fromFloatToIntVal(double floatVal, int nDecimals) {
    return truncateToLongLong(floatVal * powerOfTen(nDecimals));
}

values::Value utility_evalMultipliedValue(const values::Value& value, double multiplier, std::string_view valueType,
                                          std::optional<int> ndecs) {
    if (valueType == "Float") {
        const double product = asNumber(value, valueType) * multiplier;
        if (!ndecs.has_value()) {
            return product;
        }
        // Any count other than 1 or 2, including 0, rounds to 3 decimals.
        const int decimals = (*ndecs == 1 || *ndecs == 2) ? *ndecs : 3;
        return values::roundTo(product, decimals);
    }
    if (valueType == "Int") {
        // Example: 7 x 1.5 = 10.5 gives 10, and -7 x 1.5 gives -10.
        return truncateToLongLong(asNumber(value, valueType) * multiplier);
    }
    return value;
}

bool utility_compareArraysByVal(const std::vector<values::Value>& array1, const std::vector<values::Value>& array2) {
    if (array1.size() != array2.size()) {
        return false;
    }
    for (std::size_t i = 0; i < array1.size(); ++i) {
        if (!sameValue(array1[i], array2[i])) {
            return false;
        }
    }
    return true;
}

namespace {

// Adds one unit in the last place to a string of decimal digits.
std::string incrementDigits(std::string digits) {
    // Carries through trailing nines: "129" gives "130", and "999" gives "1000".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return "1" + digits;
}

// FLOOR and CEIL on the shortest decimal form of the double: the operator typed 0.29 and sees
// 0.29, so 0.29 floored to two decimals stays 0.29 even though its double lies just below it.
double floorOrCeil(double val, int numDec, bool ceil) {
    // Only called with finite values, so the text always holds a point and point is never npos.
    const std::string text = values::formatDouble(val);
    const bool negative = text.front() == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(start, point - start);
    std::string frac = text.substr(point + 1);
    // Drops the ".0" of whole values, so 20.0 counts as having no decimals and is returned
    // unchanged.
    while (!frac.empty() && frac.back() == '0') {
        frac.pop_back();
    }
    const auto keep = static_cast<std::size_t>(numDec);
    if (frac.size() <= keep) {
        return val;
    }
    // The dropped digits are not all zero, so a step away from zero is needed when the
    // direction of rounding points away from zero.
    std::string digits = whole + frac.substr(0, keep);
    // Ceil steps away from zero only for positive values, and floor only for negative ones.
    // Example: 1.234 ceiled to 2 decimals turns digits "123" into "124", read as 1.24; -1.234
    // floored gives -1.24.
    if (ceil != negative) {
        digits = incrementDigits(digits);
    }
    std::string cut = negative ? "-" : "";
    // Puts the point back keep digits from the right: "124" with keep 2 gives "1.24". A carry such
    // as 9.999 ceiled to 2 decimals gives "1000" and then "10.00".
    cut.append(digits, 0, digits.size() - keep).append(".").append(digits, digits.size() - keep);
    double result = 0.0;
    const auto res = std::from_chars(cut.data(), cut.data() + cut.size(), result, std::chars_format::fixed);
    if (res.ec != std::errc{}) {
        return val;
    }
    // A negative value cut to zero, such as -0.001 ceiled to 2 decimals (read from "-0.00"), comes
    // back as +0.0.
    return result == 0.0 ? 0.0 : result;
}

}  // namespace

double utility_approx_float(double val, int numDec, int ceilOrFloor) {
    // Non-finite values must stop here, because their text ("inf", "nan") has no point for
    // floorOrCeil to work on.
    if (numDec < 0 || numDec > 3 || !std::isfinite(val)) {
        return val;
    }
    if (ceilOrFloor == UTILITY_APPROX_FLOOR) {
        return floorOrCeil(val, numDec, false);
    }
    if (ceilOrFloor == UTILITY_APPROX_CEIL) {
        return floorOrCeil(val, numDec, true);
    }
    if (ceilOrFloor == UTILITY_APPROX_ROUND) {
        return values::roundTo(val, numDec);
    }
    return val;
}

double utility_approx_FloatToDecInt(double floatVal, int nDec) {
    const double product = floatVal * powerOfTen(nDec);
    if (!std::isfinite(product)) {
        throw std::domain_error("cannot cut a non-finite value to a whole number: " + values::formatDouble(product));
    }
    const double t = std::trunc(product);
    // Turns the -0.0 of small negative products into 0.0.
    return t == 0.0 ? 0.0 : t;
}

long long utility_GetDecimals(double val) {
    if (!std::isfinite(val)) {
        throw std::domain_error("cannot cut a non-finite value to a whole number: " + values::formatDouble(val));
    }
    // The fraction with its sign, times 10000, then cut: 3.14159 gives about 1415.9, which becomes
    // 1415.
    return truncateToLongLong((val - std::trunc(val)) * 10000.0);
}

long long utility_CombineFloatValue(long long integers, long long decimals) {
    // Below 2^47 in size, the value shifted by 16 still fits in 63 bits.
    constexpr long long limit = 1LL << 47;
    if (decimals < -limit || decimals >= limit) {
        throw std::overflow_error("utility_CombineFloatValue: decimals too large to shift: " +
                                  std::to_string(decimals));
    }
    // Shifting the unsigned form keeps the shift defined for negative decimals. Example 12, 34: 34
    // << 16 = 2228224, and OR 12 gives 2228236.
    const auto shifted = static_cast<long long>(static_cast<unsigned long long>(decimals) << 16);
    return shifted | integers;
}
