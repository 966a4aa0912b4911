// The number helpers of values/utility.h (utility_numbers.cpp): register bytes in both orders,
// scaling and comparing stored values, and rounding to decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "values/utility.h"

namespace {

using values::Bytes;

// Only the low span bytes go out, high byte first; 0xFFFFFFFF fills four bytes, and -2 in four
// bytes ends in 0xFE.
TEST(AppendValBytes, MostSignificantByteFirst) {
    const struct {
        long long value;
        int span;
        Bytes bytes;
    } cases[] = {
        {0x12345678, 4, {0x12, 0x34, 0x56, 0x78}},
        {300, 4, {0, 0, 1, 44}},
        {300, 2, {1, 44}},
        {5, 2, {0, 5}},
        {70000, 2, {0x11, 0x70}},
        {(1LL << 32) + 5, 4, {0, 0, 0, 5}},
        {0xFFFFFFFFLL, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {5, 3, {}},
        {5, 1, {}},
        {5, 0, {}},
        // Negative values: two's complement of the register's bits.
        {-1, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {-1, 2, {0xFF, 0xFF}},
        {-300, 2, {0xFE, 0xD4}},
        {-2, 4, {0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const auto& c : cases) {
        Bytes list{0xAA};  // appended after what the list already holds
        utility_appendValBytes(c.value, c.span, list);
        Bytes expected{0xAA};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(list, expected) << c.value << " span " << c.span;
    }
}

// The default order reads bytes 1 and 2 as 0x3456, UTILITY_BYTES_SOURCE_QXRFILE as 0x5634; a span
// of 1 or 3, or nms 2 or 0, gives only the byte at start.
TEST(GetValFrombytes, ReadsBothByteOrders) {
    const Bytes b{0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF};
    const struct {
        std::size_t start;
        int span;
        std::optional<int> nms;
        long long value;
    } cases[] = {
        {0, 4, std::nullopt, 0x12345678},
        {0, 4, UTILITY_BYTES_SOURCE_QXRFILE, 0x78563412},
        {4, 2, std::nullopt, 65535},
        {1, 2, std::nullopt, 0x3456},
        {1, 2, UTILITY_BYTES_SOURCE_QXRFILE, 0x5634},
        {2, 4, std::nullopt, 0x5678FFFFLL},
        {1, 1, std::nullopt, 0x34},
        {2, 3, std::nullopt, 0x56},
        {0, 4, 2, 0x12},
        {5, 4, 0, 0xFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utility_getValFrombytes(b, c.start, c.span, c.nms), c.value)
            << "start " << c.start << " span " << c.span;
    }
}

// A read must lie wholly inside the list in either byte order; a SIZE_MAX start is refused
// although start + span would wrap to a small number.
TEST(GetValFrombytes, ShortListIsAnError) {
    const Bytes b{0x12, 0x34, 0x56};
    EXPECT_THROW(utility_getValFrombytes(b, 0, 4), std::out_of_range);
    EXPECT_THROW(utility_getValFrombytes(b, 2, 2), std::out_of_range);
    EXPECT_THROW(utility_getValFrombytes(b, 2, 2, UTILITY_BYTES_SOURCE_QXRFILE), std::out_of_range);
    EXPECT_THROW(utility_getValFrombytes(b, 3, 1), std::out_of_range);
    EXPECT_THROW(utility_getValFrombytes(b, std::numeric_limits<std::size_t>::max(), 2), std::out_of_range);
    EXPECT_THROW(utility_getValFrombytes(Bytes{}, 0, 1), std::out_of_range);
    EXPECT_EQ(utility_getValFrombytes(b, 1, 2), 0x3456);
    try {
        utility_getValFrombytes(b, 2, 4);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("index 2"), std::string::npos) << e.what();
    }
}

// A 2-byte round trip covers all 65536 values; the 4-byte loop samples the 32-bit range.
TEST(GetValFrombytes, RoundTripsEveryRegisterValue) {
    for (long long v = 0; v <= 65535; ++v) {
        Bytes b;
        utility_appendValBytes(v, 2, b);
        ASSERT_EQ(utility_getValFrombytes(b, 0, 2), v);
    }
    for (long long v = 0; v <= 0xFFFFFFFFLL; v += 65521) {
        Bytes b;
        utility_appendValBytes(v, 4, b);
        ASSERT_EQ(utility_getValFrombytes(b, 0, 4), v);
    }
    for (long long v : {0xFFFFFFFFLL, 0xFFFFFFFELL, 0x80000000LL, 0x7FFFFFFFLL, 65536LL}) {
        Bytes b;
        utility_appendValBytes(v, 4, b);
        EXPECT_EQ(utility_getValFrombytes(b, 0, 4), v);
    }
    // A negative value comes back as the register's unsigned bit pattern.
    Bytes b;
    // -1 in four bytes reads back as 4294967295, its unsigned bit pattern.
    utility_appendValBytes(-1, 4, b);
    utility_appendValBytes(-300, 2, b);
    EXPECT_EQ(utility_getValFrombytes(b, 0, 4), 4294967295LL);
    EXPECT_EQ(utility_getValFrombytes(b, 4, 2), 65536 - 300);
}

// Least significant byte first; with span 1, 256 and -1 throw before anything is appended, so the
// list keeps its one byte.
TEST(AppendEepromBytes, LeastSignificantByteFirst) {
    const struct {
        long long value;
        int span;
        Bytes bytes;
    } cases[] = {
        {0x12345678, 4, {0x78, 0x56, 0x34, 0x12}},
        {0x1234, 2, {0x34, 0x12}},
        {0x123456, 2, {0x56, 0x34}},
        {-1, 2, {0xFF, 0xFF}},
        {7, 1, {7}},
        {255, 3, {255}},
    };
    for (const auto& c : cases) {
        Bytes list;
        utility_appendEepromBytes(c.value, c.span, list);
        EXPECT_EQ(list, c.bytes) << c.value << " span " << c.span;
    }
    Bytes list{1};
    EXPECT_THROW(utility_appendEepromBytes(256, 1, list), std::out_of_range);
    EXPECT_THROW(utility_appendEepromBytes(-1, 1, list), std::out_of_range);
    EXPECT_EQ(list, Bytes{1});
}

// Truncation, not rounding: 12.5×10 is exactly 125, but 0.57×100 is 56.99999999999999 and gives
// 56.
TEST(FromFloatToIntVal, TruncatesTheDoubleProduct) {
    EXPECT_EQ(utility_fromFloatToIntVal(1.239, 2), 123);
    EXPECT_EQ(utility_fromFloatToIntVal(0.57, 2), 56);
    EXPECT_EQ(utility_fromFloatToIntVal(-1.5, 0), -1);
    EXPECT_EQ(utility_fromFloatToIntVal(12.5, 1), 125);
    EXPECT_EQ(utility_fromFloatToIntVal(1234.0, -2), 12);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(utility_fromFloatToIntVal(inf, 2), std::domain_error);
    EXPECT_THROW(utility_fromFloatToIntVal(-inf, 0), std::domain_error);
    EXPECT_THROW(utility_fromFloatToIntVal(std::nan(""), 2), std::domain_error);
    EXPECT_THROW(utility_fromFloatToIntVal(1e300, 2), std::overflow_error);
    EXPECT_THROW(utility_fromFloatToIntVal(9223372036854775808.0, 0), std::overflow_error);
    EXPECT_EQ(utility_fromFloatToIntVal(-9223372036854775808.0, 0), std::numeric_limits<long long>::min());
}

// Without a decimal count the product is kept exactly as computed, 123×0.01; "Text" passes strings
// and numbers through whatever the factor.
TEST(EvalMultipliedValue, ScalesByContentType) {
    using values::Value;
    EXPECT_EQ(utility_evalMultipliedValue(Value{123LL}, 0.01, "Float", 2), Value{1.23});
    EXPECT_EQ(utility_evalMultipliedValue(Value{123LL}, 0.01, "Float"), Value{123 * 0.01});
    EXPECT_EQ(utility_evalMultipliedValue(Value{0.25}, 1.0, "Float", 1), Value{0.2});
    EXPECT_EQ(utility_evalMultipliedValue(Value{0.35}, 1.0, "Float", 1), Value{0.3});
    EXPECT_EQ(utility_evalMultipliedValue(Value{1.23456}, 1.0, "Float", 0), Value{1.235});
    EXPECT_EQ(utility_evalMultipliedValue(Value{1.23456}, 1.0, "Float", 7), Value{1.235});
    EXPECT_EQ(utility_evalMultipliedValue(Value{7LL}, 0.5, "Int"), Value{3LL});
    EXPECT_EQ(utility_evalMultipliedValue(Value{-7LL}, 0.5, "Int"), Value{-3LL});
    EXPECT_EQ(utility_evalMultipliedValue(Value{2.5}, 10.0, "Int"), Value{25LL});
    for (const Value& v : {Value{5LL}, Value{2.5}, Value{std::string("abc")}}) {
        EXPECT_EQ(utility_evalMultipliedValue(v, 3.0, "Text"), v);
    }
    EXPECT_THROW(utility_evalMultipliedValue(Value{std::string("1")}, 1.0, "Float"), std::invalid_argument);
    EXPECT_THROW(utility_evalMultipliedValue(Value{std::string("1")}, 1.0, "Int"), std::invalid_argument);
    EXPECT_THROW(utility_evalMultipliedValue(Value{1.0}, std::numeric_limits<double>::infinity(), "Int"),
                 std::domain_error);
}

// Equal lists need the same length and equal values at each index; Value elements compare as
// numbers across kinds, without rounding through double.
TEST(CompareArraysByVal, ListsAreEqualElementByElement) {
    using V = std::vector<int>;
    EXPECT_TRUE(utility_compareArraysByVal(V{1, 2}, V{1, 2}));
    EXPECT_FALSE(utility_compareArraysByVal(V{1, 2}, V{1, 2, 3}));
    EXPECT_FALSE(utility_compareArraysByVal(V{1, 2}, V{2, 1}));
    EXPECT_TRUE(utility_compareArraysByVal(V{}, V{}));

    using values::Value;
    using L = std::vector<Value>;
    EXPECT_TRUE(utility_compareArraysByVal(L{Value{1LL}, Value{2.0}}, L{Value{1.0}, Value{2LL}}));
    EXPECT_FALSE(utility_compareArraysByVal(L{Value{1LL}}, L{Value{std::string("1")}}));
    EXPECT_FALSE(utility_compareArraysByVal(L{Value{1LL}}, L{Value{1.5}}));
    EXPECT_FALSE(utility_compareArraysByVal(L{Value{(1LL << 53) + 1}}, L{Value{static_cast<double>(1LL << 53)}}));
    EXPECT_TRUE(utility_compareArraysByVal(L{Value{std::string("a")}}, L{Value{std::string("a")}}));
}

// Fixes the numeric values of the three mode constants that the tests below pass to
// utility_approx_float, beside unknown modes such as 7 and -1.
static_assert(UTILITY_APPROX_CEIL == 0 && UTILITY_APPROX_FLOOR == 1 && UTILITY_APPROX_ROUND == 2);
static_assert(CONFIG_SEND_AND_SAVE_CNM == 1);

const double kInf = std::numeric_limits<double>::infinity();

// ROUND looks at the exact binary value: 2.675 is stored as 2.67499999…, giving 2.67, and 1.35 as
// 1.35000000000000008…, giving 1.4, while exact ties such as 0.125 and 2.5 go to the even digit. A
// count of 4 or -1 is expected to leave the value unchanged.
TEST(ApproxFloat, RoundsTheBinaryValueTiesToEven) {
    const struct {
        double v;
        int decimals;
        double expected;
    } cases[] = {
        {2.675, 2, 2.67},      {0.125, 2, 0.12},       {0.375, 2, 0.38},  {2.5, 0, 2.0},
        {3.5, 0, 4.0},         {1.25, 1, 1.2},         {1.35, 1, 1.4},    {1.23456, 3, 1.235},
        {1.23456, 4, 1.23456}, {1.23456, -1, 1.23456}, {10.197, 2, 10.2}, {-2.675, 2, -2.67},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utility_approx_float(c.v, c.decimals, UTILITY_APPROX_ROUND), c.expected)
            << c.v << " to " << c.decimals;
    }
}

// FLOOR and CEIL work on the shortest decimal form of the double (what the operator sees).
TEST(ApproxFloat, FloorAndCeilOnTheShortestDecimalForm) {
    // 0.29 is stored as 0.28999999999999998, so flooring the binary value to two places would give
    // 0.28; working on the text "0.29" keeps it. FLOOR goes toward minus infinity and CEIL toward
    // plus infinity, so -1.26 floors to -1.3 and ceils to -1.2, and a carry can add a digit, as
    // 9.99 ceils to 10.0.
    const struct {
        double v;
        int decimals;
        int mode;
        double expected;
    } cases[] = {
        {1.26, 1, UTILITY_APPROX_FLOOR, 1.2},        {1.21, 1, UTILITY_APPROX_CEIL, 1.3},
        {0.29, 2, UTILITY_APPROX_FLOOR, 0.29},       {0.29, 2, UTILITY_APPROX_CEIL, 0.29},
        {-1.26, 1, UTILITY_APPROX_FLOOR, -1.3},      {-1.26, 1, UTILITY_APPROX_CEIL, -1.2},
        {9.99, 1, UTILITY_APPROX_CEIL, 10.0},        {-9.99, 1, UTILITY_APPROX_FLOOR, -10.0},
        {99.95, 0, UTILITY_APPROX_CEIL, 100.0},      {2.5, 0, UTILITY_APPROX_FLOOR, 2.0},
        {1.2, 1, UTILITY_APPROX_FLOOR, 1.2},         {5.0, 0, UTILITY_APPROX_CEIL, 5.0},
        {0.001, 2, UTILITY_APPROX_FLOOR, 0.0},       {0.001, 3, UTILITY_APPROX_CEIL, 0.001},
        {0.0001, 3, UTILITY_APPROX_CEIL, 0.001},     {1.2345, 3, UTILITY_APPROX_FLOOR, 1.234},
        {1.23456, 5, UTILITY_APPROX_FLOOR, 1.23456},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utility_approx_float(c.v, c.decimals, c.mode), c.expected)
            << c.v << " to " << c.decimals << " mode " << c.mode;
    }
    // Rounding a small negative value up gives zero, not a negative zero.
    EXPECT_FALSE(std::signbit(utility_approx_float(-0.001, 2, UTILITY_APPROX_CEIL)));
}

// Modes 7 and -1, and infinite or NaN values in every mode, come back as given instead of
// throwing.
TEST(ApproxFloat, UnknownModeAndNonFiniteValuesComeBackUnchanged) {
    EXPECT_EQ(utility_approx_float(1.23456, 2, 7), 1.23456);
    EXPECT_EQ(utility_approx_float(1.23456, 2, -1), 1.23456);
    for (int mode : {UTILITY_APPROX_CEIL, UTILITY_APPROX_FLOOR, UTILITY_APPROX_ROUND}) {
        EXPECT_EQ(utility_approx_float(kInf, 2, mode), kInf);
        EXPECT_EQ(utility_approx_float(-kInf, 2, mode), -kInf);
        EXPECT_TRUE(std::isnan(utility_approx_float(std::nan(""), 2, mode)));
    }
}

// Returns a double holding the truncated product v×10^decimals: 1.001×1000 and 1.005×1000 fall
// just below 1001 and 1005, so they give 1000 and 1004, and 0.29×100 gives 28. -0.001×100 is -0.1,
// which truncates to a zero without the sign.
TEST(ApproxFloatToDecInt, TruncatesTheDoubleProduct) {
    const struct {
        double v;
        int decimals;
        double expected;
    } cases[] = {
        {1.001, 3, 1000.0},  {1.005, 3, 1004.0}, {0.57, 2, 56.0},     {0.29, 2, 28.0}, {1.239, 2, 123.0},
        {-1.239, 2, -123.0}, {1.5, 2, 150.0},    {170.0, 2, 17000.0}, {5.0, 0, 5.0},   {-0.001, 2, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utility_approx_FloatToDecInt(c.v, c.decimals), c.expected) << c.v;
    }
    EXPECT_FALSE(std::signbit(utility_approx_FloatToDecInt(-0.001, 2)));
    EXPECT_THROW(utility_approx_FloatToDecInt(kInf, 2), std::domain_error);
    EXPECT_THROW(utility_approx_FloatToDecInt(std::nan(""), 0), std::domain_error);
    EXPECT_THROW(utility_approx_FloatToDecInt(1e307, 2), std::domain_error);  // product overflows
}

// The fractional part times 10000, truncated and keeping the sign: 12.5 gives 5000 and -1.25 gives
// -2500. 1.2345 is stored just below, so 2344; 0.00005 yields 0.5, which truncates to 0; 1e300 has
// no fractional part.
TEST(GetDecimals, FirstFourDecimalsWithSign) {
    EXPECT_EQ(utility_GetDecimals(12.5), 5000);
    EXPECT_EQ(utility_GetDecimals(-1.25), -2500);
    EXPECT_EQ(utility_GetDecimals(3.0), 0);
    EXPECT_EQ(utility_GetDecimals(1.2345), 2344);
    EXPECT_EQ(utility_GetDecimals(0.00005), 0);
    EXPECT_EQ(utility_GetDecimals(1e300), 0);
    EXPECT_THROW(utility_GetDecimals(kInf), std::domain_error);
    EXPECT_THROW(utility_GetDecimals(std::nan("")), std::domain_error);
}

// The decimals go above the low 16 bits: 34×65536 + 12 = 2228236, and -1 gives -65536. An integer
// part of 70000, beyond 16 bits, is expected back as 70000 with or without decimals. Decimals of
// 2^47 shift to 2^63, past the long long range, and throw std::overflow_error.
TEST(CombineFloatValue, ShiftsDecimalsAboveIntegers) {
    EXPECT_EQ(utility_CombineFloatValue(12, 34), 2228236);
    EXPECT_EQ(utility_CombineFloatValue(70000, 1), 70000);
    EXPECT_EQ(utility_CombineFloatValue(70000, 0), 70000);
    EXPECT_EQ(utility_CombineFloatValue(0, -1), -65536);
    EXPECT_THROW(utility_CombineFloatValue(0, 1LL << 47), std::overflow_error);
}

}  // namespace
