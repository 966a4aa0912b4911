/*
 * Tests the register byte helpers and value scaling in values/utility.h. utility_appendValBytes
 * writes a value most significant byte first for spans 2 and 4, and utility_getValFrombytes reads
 * it back in that order, or reversed for UTILITY_BYTES_SOURCE_QXRFILE, throwing std::out_of_range
 * when the list is too short. utility_appendEepromBytes writes least significant byte first. The
 * remaining tests cover truncating a scaled double to an integer, scaling a stored value by
 * content type, and element-wise list comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "values/utility.h"

namespace {

using values::Bytes;

// Only the low span bytes are kept: 300 is 1×256+44, 70000 (0x11170) loses its top byte in span 2,
// and 2^32+5 keeps only the 5. Spans 3, 1 and 0 append nothing. -300 in 16 bits is 65536-300 =
// 65236, that is 0xFED4.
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

// Without nms the bytes are read most significant first; UTILITY_BYTES_SOURCE_QXRFILE reverses
// them, so 12 34 56 78 reads as 0x78563412. A span of 1 or 3, or an nms of 2 or 0, yields just the
// byte at start, which is why start 5 with span 4 on six bytes is expected to give 0xFF.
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

// start + span must fit in the list in either byte order; a start of SIZE_MAX must still be
// refused, so the bound cannot be checked through start + span, which would wrap.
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
        // The message must name the start index, here "index 2".
        EXPECT_NE(std::string(e.what()).find("index 2"), std::string::npos) << e.what();
    }
}

// Every 16-bit value, and 32-bit values sampled in steps of 65521, must survive an append and a
// read unchanged.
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
    // The edges of the unsigned 32-bit range, and 65536, the first value that needs a third byte.
    for (long long v : {0xFFFFFFFFLL, 0xFFFFFFFELL, 0x80000000LL, 0x7FFFFFFFLL, 65536LL}) {
        Bytes b;
        utility_appendValBytes(v, 4, b);
        EXPECT_EQ(utility_getValFrombytes(b, 0, 4), v);
    }
    // A negative value comes back as the register's unsigned bit pattern.
    Bytes b;
    // Both writes go into one list, so the second value starts at index 4.
    utility_appendValBytes(-1, 4, b);
    utility_appendValBytes(-300, 2, b);
    EXPECT_EQ(utility_getValFrombytes(b, 0, 4), 4294967295LL);
    EXPECT_EQ(utility_getValFrombytes(b, 4, 2), 65536 - 300);
}

// Span 2 drops higher bytes, so 0x123456 gives 56 34, and span 3 is expected to write a single
// byte. With span 1, 256 and -1 throw and leave the list as it was.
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

// The value is multiplied by 10 to the power decimals and truncated toward zero: 1.239×100 is
// 123.899…, giving 123, and 0.57×100 is 56.999…, giving 56. A negative count divides, so 1234 with
// -2 is 12.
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
    // 2^63 is one past the long long maximum and throws, while -2^63 is exactly the minimum and is
    // accepted.
    EXPECT_THROW(utility_fromFloatToIntVal(9223372036854775808.0, 0), std::overflow_error);
    EXPECT_EQ(utility_fromFloatToIntVal(-9223372036854775808.0, 0), std::numeric_limits<long long>::min());
}

// "Float" multiplies and, given a count, rounds ties to even on the binary value: 0.25 is an exact
// tie and gives 0.2, while 0.35 is stored just below and gives 0.3. Counts 0 and 7 are both
// expected to round to three places. "Int" truncates toward zero, so ±3.5 give ±3, and "Text"
// returns the value untouched.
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
    // A string cannot be scaled as a number, and an infinite product cannot become an integer.
    EXPECT_THROW(utility_evalMultipliedValue(Value{std::string("1")}, 1.0, "Float"), std::invalid_argument);
    EXPECT_THROW(utility_evalMultipliedValue(Value{std::string("1")}, 1.0, "Int"), std::invalid_argument);
    EXPECT_THROW(utility_evalMultipliedValue(Value{1.0}, std::numeric_limits<double>::infinity(), "Int"),
                 std::domain_error);
}

// Length and order both count. Integer and double elements compare by value, a number never equals
// a string, and 2^53+1 differs from the double 2^53 even though converting it to double would
// round it to 2^53.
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

}  // namespace
