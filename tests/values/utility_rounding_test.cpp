/*
 * Pins the rounding, truncation and packing helpers from values/utility.h to exact results. ROUND
 * works on the stored binary value with ties to even, FLOOR and CEIL work on the shortest decimal
 * form, and the other helpers cut a scaled product toward zero. Every check uses EXPECT_EQ, so a
 * change in the last bit fails. Non-finite or overflowing input must either come back unchanged or
 * throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "values/utility.h"

namespace {

// The mode tests pass raw integers such as 7 and -1, so the three named modes must stay fixed at
// 0, 1 and 2 for those to remain invalid.
static_assert(UTILITY_APPROX_CEIL == 0 && UTILITY_APPROX_FLOOR == 1 && UTILITY_APPROX_ROUND == 2);
static_assert(CONFIG_SEND_AND_SAVE_CNM == 1);

const double kInf = std::numeric_limits<double>::infinity();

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
    // 2.675 is stored just below 2.675, so it goes down to 2.67. 0.125, 0.375, 2.5 and 3.5 are
    // exact ties and go to the even digit, and negative decimals leave the value as it is.
    for (const auto& c : cases) {
        EXPECT_EQ(utility_approx_float(c.v, c.decimals, UTILITY_APPROX_ROUND), c.expected)
            << c.v << " to " << c.decimals;
    }
}

// FLOOR and CEIL work on the shortest decimal form of the double (what the operator sees).
TEST(ApproxFloat, FloorAndCeilOnTheShortestDecimalForm) {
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
    // 0.29 floors to 0.29 at two decimals even though 0.29·100 is just under 29 as a double. A
    // carry crosses digits, so 9.99 under CEIL at one decimal gives 10.0.
    for (const auto& c : cases) {
        EXPECT_EQ(utility_approx_float(c.v, c.decimals, c.mode), c.expected)
            << c.v << " to " << c.decimals << " mode " << c.mode;
    }
    // Rounding a small negative value up gives zero, not a negative zero.
    EXPECT_FALSE(std::signbit(utility_approx_float(-0.001, 2, UTILITY_APPROX_CEIL)));
}

// Modes outside 0–2 return the input, and ±infinity and NaN pass through in every mode.
TEST(ApproxFloat, UnknownModeAndNonFiniteValuesComeBackUnchanged) {
    EXPECT_EQ(utility_approx_float(1.23456, 2, 7), 1.23456);
    EXPECT_EQ(utility_approx_float(1.23456, 2, -1), 1.23456);
    for (int mode : {UTILITY_APPROX_CEIL, UTILITY_APPROX_FLOOR, UTILITY_APPROX_ROUND}) {
        EXPECT_EQ(utility_approx_float(kInf, 2, mode), kInf);
        EXPECT_EQ(utility_approx_float(-kInf, 2, mode), -kInf);
        EXPECT_TRUE(std::isnan(utility_approx_float(std::nan(""), 2, mode)));
    }
}

// The product v·10^decimals is cut toward zero as computed. 1.005·1000 lands just under 1005 and
// gives 1004, 0.57·100 gives 56, and -0.001·100 = -0.1 gives positive zero.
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

// The fraction times 10000 is truncated and keeps the sign. 12.5 gives 5000, and 1.2345 gives 2344
// because its stored fraction scales to just under 2345.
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

// The second argument moves 16 bits up, so 34·65536 + 12 = 2228236, and 0 with -1 gives -65536.
TEST(CombineFloatValue, ShiftsDecimalsAboveIntegers) {
    EXPECT_EQ(utility_CombineFloatValue(12, 34), 2228236);
    EXPECT_EQ(utility_CombineFloatValue(70000, 1), 70000);
    EXPECT_EQ(utility_CombineFloatValue(70000, 0), 70000);
    EXPECT_EQ(utility_CombineFloatValue(0, -1), -65536);
    EXPECT_THROW(utility_CombineFloatValue(0, 1LL << 47), std::overflow_error);
}

}  // namespace
