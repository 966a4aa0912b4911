/*
 * Tests values::formatDouble, toText, roundTo and roundToText. Whole doubles get ".0", text is
 * plain decimal without an exponent, and formatted text must read back through
 * values::parseDecimal to identical bits. Rounding works on the exact binary value of the double
 * with ties going to the even digit, infinities and NaN pass through, and bad decimal counts
 * throw.
 */
#include "values/stored_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

#include "values/parse.h"

namespace {

// Output never uses an exponent, so 1e-7 prints with seven decimal places and 1e22 with all its
// digits; 0.1 + 0.2 shows the 17 digits needed to tell it from 0.3.
TEST(FormatDouble, ShortestTextWithPointZeroWhenWhole) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {20.0, "20.0"},
        {0.3, "0.3"},
        {5699.999999999999, "5699.999999999999"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e-7, "0.0000001"},
        {1e22, "10000000000000000000000.0"},
        {123.0, "123.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values::formatDouble(c.v), c.text) << c.text;
    }
}

// Copies the raw 64 bits so a comparison tells -0.0 from 0.0, which compare equal as doubles.
std::uint64_t bitsOf(double d) {
    std::uint64_t b = 0;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

TEST(FormatDouble, ReadsBackToTheSameDouble) {
    // The fixed seed makes the 5000 random samples the same on every run.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> samples = {
        0.0, -0.0, 5e-324, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), 0.1, 1.0 / 3.0};
    for (int i = 0; i < 5000; ++i) {
        samples.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    }
    for (double v : samples) {
        const std::string text = values::formatDouble(v);
        // parseDecimal takes no exponent, so this also confirms formatDouble never writes one.
        const auto back = values::parseDecimal(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(bitsOf(*back), bitsOf(v)) << text;
    }
}

// Integers and strings come out as they are; only a double gains ".0" when whole.
TEST(ToText, KeepsEachKind) {
    EXPECT_EQ(values::toText(values::Value{42LL}), "42");
    EXPECT_EQ(values::toText(values::Value{-7LL}), "-7");
    EXPECT_EQ(values::toText(values::Value{20.0}), "20.0");
    EXPECT_EQ(values::toText(values::Value{std::string("07 abc")}), "07 abc");
}

// 2.675 is stored as 2.67499999…, so it rounds down to "2.67"; 0.125 is an exact tie and goes to
// the even digit, "0.12"; -0.001 keeps its sign as "-0.00" and -0.0.
TEST(RoundTo, FormatsTheExactBinaryValueTiesToEven) {
    const struct {
        double v;
        int decimals;
        const char* text;
        double rounded;
    } cases[] = {
        {0.125, 2, "0.12", 0.12},    {0.375, 2, "0.38", 0.38},     {2.675, 2, "2.67", 2.67},
        {1.25, 1, "1.2", 1.2},       {1.35, 1, "1.4", 1.4},        {2.5, 0, "2", 2.0},
        {3.5, 0, "4", 4.0},          {1.23456, 3, "1.235", 1.235}, {-1.005, 2, "-1.00", -1.0},
        {170.0, 2, "170.00", 170.0}, {-0.001, 2, "-0.00", -0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values::roundToText(c.v, c.decimals), c.text) << c.v;
        EXPECT_EQ(values::roundTo(c.v, c.decimals), c.rounded) << c.v;
    }
}

TEST(RoundTo, NonFiniteAndBadCounts) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(values::roundTo(inf, 2), inf);
    EXPECT_TRUE(std::isnan(values::roundTo(std::numeric_limits<double>::quiet_NaN(), 2)));
    EXPECT_EQ(values::roundToText(-inf, 1), "-inf");
    EXPECT_THROW(values::roundToText(1.5, -1), std::invalid_argument);
    EXPECT_THROW(values::roundTo(1.5, 18), std::invalid_argument);
}

}  // namespace
