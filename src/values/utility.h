#pragma once
// Register bytes, decimal scaling and rounding, torque units and diagnostic lines.
// Free functions without state; safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>
#include <vector>
#include <concepts>

#include "values/diagnostics.h"
#include "values/stored_value.h"

namespace values {
// A byte list: a frame, or packed register values.
using Bytes = std::vector<std::uint8_t>;

namespace detail {
void appendValBytes(std::uint64_t bits, int valueByteSpan, Bytes& array);
void appendEepromBytes(std::uint64_t bits, bool negative, int eepromByteSpan, Bytes& array);
}  // namespace detail
}  // namespace values

// ---------------------------------------------------------------------------------------------
// Register bytes

// Byte source of a controller file: least significant byte first. No byte source (nullopt)
// means register bytes, most significant byte first.
inline constexpr int UTILITY_BYTES_SOURCE_QXRFILE = 1;

// Appends the low 32 (span 4) or low 16 (span 2) bits of `value`, most significant byte
// first; any other span appends nothing. Negative values are packed as the two's complement
// of those bits (-1, span 4 -> FF FF FF FF), which utility_getValFrombytes reads back as the
// register's unsigned bit pattern (4294967295). Only integer types are accepted: a double
// must be turned into a whole number by the caller first.
template <std::integral T>
void utility_appendValBytes(T value, int valueByteSpan, values::Bytes& array) {
    values::detail::appendValBytes(static_cast<std::uint64_t>(value), valueByteSpan, array);
}

// Reads an unsigned value of 4 or 2 bytes starting at `startInd`: most significant byte
// first without a byte source, least significant first with UTILITY_BYTES_SOURCE_QXRFILE.
// Any other span or byte source gives the single byte at `startInd`. The result lies in
// 0..4294967295 (span 4) or 0..65535 (span 2). Throws std::out_of_range when the list is too
// short for the bytes read.
long long utility_getValFrombytes(const values::Bytes& array, std::size_t startInd, int valueByteSpan,
                                  std::optional<int> nms = std::nullopt);

// Appends the low 32 (span 4) or low 16 (span 2) bits of `value`, least significant byte
// first (two's complement for negative values). Any other span appends the value itself as
// one byte; a value outside 0..255 then throws std::out_of_range (a byte cannot hold it).
template <std::integral T>
void utility_appendEepromBytes(T value, int eepromByteSpan, values::Bytes& array) {
    bool negative = false;
    if constexpr (std::signed_integral<T>) {
        negative = value < 0;
    }
    values::detail::appendEepromBytes(static_cast<std::uint64_t>(value), negative, eepromByteSpan, array);
}

// floatVal x 10^nDecimals in double precision, cut toward zero: 1.239, 2 -> 123;
// 0.57, 2 -> 56. Throws std::domain_error for a non-finite product and
// std::overflow_error for one outside the range of long long.
long long utility_fromFloatToIntVal(double floatVal, int nDecimals);

// "Float": value x multiplier as a double; with ndecs, rounded through "%.1f" (1), "%.2f" (2)
// or "%.3f" (any other count). "Int": value x multiplier cut toward zero to a whole number.
// Any other type: value unchanged. A text value with "Float" or "Int" throws
// std::invalid_argument; a non-finite "Int" product throws as utility_fromFloatToIntVal does.
values::Value utility_evalMultipliedValue(const values::Value& value, double multiplier, std::string_view valueType,
                                          std::optional<int> ndecs = std::nullopt);

// True when both lists have the same length and equal elements at every position.
template <class T>
bool utility_compareArraysByVal(const std::vector<T>& array1, const std::vector<T>& array2) {
    return array1 == array2;
}

// Stored values compare by value across the numeric kinds: 1 equals 1.0, "1" equals neither.
bool utility_compareArraysByVal(const std::vector<values::Value>& array1, const std::vector<values::Value>& array2);

// ---------------------------------------------------------------------------------------------
// Decimal scaling and rounding

inline constexpr int UTILITY_APPROX_CEIL = 0;
inline constexpr int UTILITY_APPROX_FLOOR = 1;
inline constexpr int UTILITY_APPROX_ROUND = 2;

// Torques are stored and transferred in cNm x 10000.
inline constexpr int CONFIG_SEND_AND_SAVE_CNM = 1;

// Rounds `val` to numDec (0..3) decimals. ROUND works on the exact binary value, ties to
// even ("%.*f": 0.125 -> 0.12, 2.675 -> 2.67). FLOOR and CEIL work on the shortest decimal
// form of the double, i.e. on what the operator sees: 0.29 floored to 2 decimals stays 0.29.
// A count outside 0..3, an unknown mode or a non-finite value give `val` unchanged.
double utility_approx_float(double val, int numDec, int ceilOrFloor);

// floatVal x 10^nDec in double precision, cut toward zero, as a double: 1.239, 2 -> 123.0;
// 1.001, 3 -> 1000.0. Throws std::domain_error when the product is not finite.
double utility_approx_FloatToDecInt(double floatVal, int nDec);

// The first four decimals of `val`, with its sign: 12.5 -> 5000, -1.25 -> -2500.
// Throws std::domain_error for a non-finite value.
long long utility_GetDecimals(double val);

// (decimals << 16) | integers, nothing masked: 12, 34 -> 2228236.
// Throws std::overflow_error when the shifted value does not fit in 64 bits.
long long utility_CombineFloatValue(long long integers, long long decimals);

// ---------------------------------------------------------------------------------------------
// Torque units

inline constexpr int UTILITY_UNIT_CNM = 0;
inline constexpr int UTILITY_UNIT_KGFCM = 1;
inline constexpr int UTILITY_UNIT_LBFIN = 2;
inline constexpr int UTILITY_UNIT_OZIN = 3;
inline constexpr int UTILITY_UNIT_NM = 4;
inline constexpr int UTILITY_UNIT_MNM = 5;

double utility_conversion_FromKgfcmToCNm(double kgfcm);
double utility_conversion_FromCNmToKgfc(double cNm);
double utility_conversion_FromLbfinToCNm(double lbfin);
double utility_conversion_FromCNmToLbfin(double cNm);
double utility_conversion_FromOzInToCNm(double ozIn);
double utility_conversion_FromCNmToOzIn(double cNm);
double utility_conversion_FromKgfcmToNm(double kgfcm);
double utility_conversion_FromLbfinToNm(double lbfin);
double utility_conversion_FromOzInToNm(double ozIn);
// From N·m these first cut to whole cN·m toward zero; a non-finite value throws
// std::domain_error.
double utility_conversion_FromNmToToKgfc(double nm);
double utility_conversion_FromNmToLbfin(double nm);
double utility_conversion_FromNmToOzIn(double nm);

// `val` converted between unit codes; equal codes and pairs without a conversion give `val`.
// A failed conversion writes the error's text as one diagnostic line and gives `val`.
double utility_conversion_FromTo(double val, int from_, int to_) noexcept;

// A torque in cN·m converted to `to_` without any truncation; other codes give `val`.
double utility_conversion_FromNmToVal_HighPrecision(double val, int to_) noexcept;

// ---------------------------------------------------------------------------------------------
// Diagnostic lines (only when `enabled`)

// Call inside a catch block. Writes
//   "Exception in <file>, line <line> <source line text>: <its text (values/exception_text.h)>"
// for the exception being handled, where file and line are those of `where` (by default the
// line of this call; a caller that knows the guarded statement passes its location) and the
// source text is that line of the file, trimmed, or empty when the file cannot be read.
// With no exception being handled it writes "UTILITY EXCEPT PRINT FAIL: <reason>".
void utility_except_print(bool enabled, std::source_location where = std::source_location::current()) noexcept;
// The same with the file name and line given explicitly (e.g. __FILE__, __LINE__).
void utility_except_print(bool enabled, std::string_view filename, std::uint_least32_t lineno) noexcept;

// Writes "- CUSTOM LOG - MODULE:<m>, FUNCTION:<f>, MSG:<msg>, DATA:<data>" followed by an empty
// line. Absent module and function give "UNKNOWN" and "UNKWNON"; msg and data are printed in
// their plain text form (values::toText) and are empty when not given.
void utility_log(bool enabled, std::optional<std::string_view> moduleName = std::nullopt,
                 std::optional<std::string_view> funcName = std::nullopt, const values::Value& msg = std::string(),
                 const values::Value& dataToPrint = std::string()) noexcept;
