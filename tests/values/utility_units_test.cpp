/*
 * Checks the torque unit conversions against exact doubles built from the factors, while the
 * fixture captures the diagnostic stream so each test can also assert what was printed. FromTo
 * goes through cN·m, and N·m input is first cut toward zero to whole cN·m. When that cut fails on
 * a non-finite value, FromTo prints the error and returns the input, while the single-unit N·m
 * functions let std::domain_error out. Unsupported pairs and equal codes return the value
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "values/utility.h"

namespace {

// The pair tests use the raw codes 6, 7, 9 and -1, which only stay unknown while the named units
// hold 0 to 5.
static_assert(UTILITY_UNIT_CNM == 0 && UTILITY_UNIT_KGFCM == 1 && UTILITY_UNIT_LBFIN == 2 && UTILITY_UNIT_OZIN == 3 &&
              UTILITY_UNIT_NM == 4 && UTILITY_UNIT_MNM == 5);

constexpr int CNM = UTILITY_UNIT_CNM;
constexpr int KGFCM = UTILITY_UNIT_KGFCM;
constexpr int LBFIN = UTILITY_UNIT_LBFIN;
constexpr int OZIN = UTILITY_UNIT_OZIN;
constexpr int NM = UTILITY_UNIT_NM;
constexpr int MNM = UTILITY_UNIT_MNM;
const double kInfinite = std::numeric_limits<double>::infinity();

class Conversion : public ::testing::Test {
protected:
    // Collects whatever the code under test prints, and tests compare it with empty text or the
    // expected error lines.
    std::ostringstream out_;
    // This member is declared after out_, so the stream exists before capture starts and, with
    // members destroyed in reverse order, outlives it.
    values::ScopedDiagnosticStream capture_{out_};
};

TEST_F(Conversion, EveryPairGivesTheExactDouble) {
    // Expected values are written with the factors themselves, so a swapped multiply and
    // divide, or a missing step through cN·m, shows as a different double.
    const struct {
        double val;
        int from;
        int to;
        double expected;
    } cases[] = {
        {100, CNM, KGFCM, 100 * 0.10197},
        {10, KGFCM, CNM, 98.06805923310777},
        {10, OZIN, CNM, 10 * 0.70615},
        {100, CNM, OZIN, 141.61297174821212},
        {10, KGFCM, LBFIN, 8.679748945768363},
        {100, CNM, LBFIN, 100 * 0.0885074},
        {10, LBFIN, CNM, 10 / 0.0885074},
        {250, CNM, NM, 2.5},
        {10, KGFCM, NM, (10 / 0.10197) * 0.01},
        {10, KGFCM, OZIN, (10 / 0.10197) / 0.70615},
        {10, LBFIN, NM, (10 / 0.0885074) / 100},
        {10, LBFIN, KGFCM, (10 / 0.0885074) * 0.10197},
        {10, LBFIN, OZIN, (10 / 0.0885074) / 0.70615},
        {10, OZIN, NM, (10 * 0.70615) / 100},
        {10, OZIN, KGFCM, (10 * 0.70615) * 0.10197},
        {10, OZIN, LBFIN, (10 * 0.70615) * 0.0885074},
        // From N·m the value is first cut toward zero to whole cN·m.
        {1.239, NM, CNM, 123.0},
        {-1.239, NM, CNM, -123.0},
        {1.239, NM, KGFCM, 123 * 0.10197},
        {1.239, NM, LBFIN, 123 * 0.0885074},
        {1.239, NM, OZIN, 123 / 0.70615},
        {2500, MNM, NM, 2.5},
        // Pairs without a conversion, and equal codes, give the value itself.
        {5, MNM, CNM, 5},
        {5, CNM, MNM, 5},
        {5, NM, MNM, 5},
        {5, 7, 7, 5},
        {5, 7, 9, 5},
        {5, -1, CNM, 5},
        {5, CNM, 6, 5},
        {1.239, NM, NM, 1.239},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utility_conversion_FromTo(c.val, c.from, c.to), c.expected)
            << c.val << " from " << c.from << " to " << c.to;
    }
    // 123 × 0.10197 = 12.54231, so this literal shows that 1.239 N·m was cut to 123 cN·m before
    // conversion.
    EXPECT_EQ(utility_conversion_FromTo(1.239, NM, KGFCM), 12.54231);
    EXPECT_EQ(out_.str(), "");
}

// 100 cN·m sent out to each display unit and back must land on exactly 100.0, not merely near it.
TEST_F(Conversion, DisplayUnitsRoundTripThroughCNm) {
    for (int unit : {KGFCM, LBFIN, OZIN}) {
        const double there = utility_conversion_FromTo(100, CNM, unit);
        EXPECT_EQ(utility_conversion_FromTo(there, unit, CNM), 100.0) << unit;
    }
}

// 123.9 × 0.10197 = 12.634083 keeps the fraction that FromTo would cut from N·m input. Codes with
// no factor here, including cN·m, N·m, mN·m and 9, return the input.
TEST_F(Conversion, HighPrecisionNeverTruncates) {
    EXPECT_EQ(utility_conversion_FromNmToVal_HighPrecision(123.9, KGFCM), 123.9 * 0.10197);
    EXPECT_EQ(utility_conversion_FromNmToVal_HighPrecision(123.9, KGFCM), 12.634083);
    EXPECT_EQ(utility_conversion_FromNmToVal_HighPrecision(123.9, LBFIN), 123.9 * 0.0885074);
    EXPECT_EQ(utility_conversion_FromNmToVal_HighPrecision(123.9, OZIN), 123.9 / 0.70615);
    for (int unit : {CNM, NM, MNM, 9}) {
        EXPECT_EQ(utility_conversion_FromNmToVal_HighPrecision(123.9, unit), 123.9) << unit;
    }
}

// The expected text comes from the same domain_error that FloatToDecInt throws, so FromTo must
// print that message plus a newline and return infinity itself.
TEST_F(Conversion, NonFiniteFromNmPrintsTheErrorAndReturnsTheValue) {
    std::string message;
    try {
        utility_approx_FloatToDecInt(kInfinite, 2);
    } catch (const std::domain_error& e) {
        message = e.what();
    }
    ASSERT_FALSE(message.empty());

    EXPECT_EQ(utility_conversion_FromTo(kInfinite, NM, CNM), kInfinite);
    EXPECT_EQ(out_.str(), message + "\n");

    out_.str("");
    EXPECT_TRUE(std::isnan(utility_conversion_FromTo(std::nan(""), NM, OZIN)));
    EXPECT_EQ(utility_conversion_FromTo(-kInfinite, NM, LBFIN), -kInfinite);
    EXPECT_EQ(utility_conversion_FromTo(1e307, NM, KGFCM), 1e307);  // 1e309 cN·m is not finite
    // Three non-finite inputs give three lines, and each line must mention the non-finite value.
    std::istringstream lines(out_.str());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_NE(line.find("non-finite"), std::string::npos) << line;
    }
    EXPECT_EQ(count, 3);

    // No cut, no error: an infinite cN·m value converts like any other.
    out_.str("");
    EXPECT_EQ(utility_conversion_FromTo(kInfinite, CNM, KGFCM), kInfinite);
    EXPECT_EQ(out_.str(), "");
}

// Called directly, the per-unit N·m functions do not catch the error and print nothing. Finite
// input still truncates, so -1.239 gives -123 × 0.10197.
TEST_F(Conversion, TwoUnitFunctionsLetTheErrorThrough) {
    EXPECT_THROW(utility_conversion_FromNmToToKgfc(kInfinite), std::domain_error);
    EXPECT_THROW(utility_conversion_FromNmToLbfin(std::nan("")), std::domain_error);
    EXPECT_THROW(utility_conversion_FromNmToOzIn(-kInfinite), std::domain_error);
    EXPECT_EQ(utility_conversion_FromNmToToKgfc(-1.239), -123 * 0.10197);
    EXPECT_EQ(out_.str(), "");
}

}  // namespace
