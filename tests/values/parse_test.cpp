/*
 * Tests the three number parsers and the IPv4 check in values/parse.h by feeding each accepted
 * text with its expected value and each rejected text expecting an empty optional. parseInt takes
 * signed decimal integers within long long, parseDecimal adds an optional fraction, and
 * parseDecimalWithExponent adds an exponent and judges range by the resulting value. canonicalIpv4
 * returns the address rewritten without leading zeros.
 */
#include "values/parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// Leading zeros never switch to octal ("010" is 10), spaces and tabs around the number are
// trimmed, and both long long limits are accepted exactly.
TEST(ParseInt, AcceptsPlainDecimalWholeNumbers) {
    const struct {
        const char* text;
        long long value;
    } cases[] = {
        {"7", 7},
        {"07", 7},
        {"+07", 7},
        {"-12", -12},
        {"-0", 0},
        {" \t42\t ", 42},
        {"010", 10},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775808", -9223372036854775807LL - 1},
    };
    for (const auto& c : cases) {
        const auto v = values::parseInt(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
}

// A newline on either side is refused although spaces and tabs are trimmed, and values one past
// either long long limit are refused rather than wrapped.
TEST(ParseInt, RejectsEverythingElse) {
    const char* rejected[] = {
        "",
        " ",
        "+",
        "-",
        "7.0",
        "7.",
        "0x10",
        "1e3",
        "+-5",
        "--5",
        "1 2",
        "12a",
        "a12",
        "inf",
        "nan",
        "\n7",
        "7\n",
        "1,000",
        "\xEF\xBC\x99" /* fullwidth 9 */,
        "9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999999",
    };
    for (const char* text : rejected) {
        EXPECT_FALSE(values::parseInt(text).has_value()) << '"' << text << '"';
    }
    // The explicit length keeps the NUL inside the view, so a NUL after the digits must be
    // rejected rather than taken as the end of the text.
    EXPECT_FALSE(values::parseInt(std::string_view("7\0", 2)).has_value());
}

// At least one digit is needed on one side of the point, so "+.5" and "5." pass while "." alone
// does not.
TEST(ParseDecimal, AcceptsDigitsWithOptionalFraction) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12.0},       {"12.5", 12.5},  {" -0.25\t", -0.25}, {"+.5", 0.5},
        {"5.", 5.0},        {"007.50", 7.5}, {"0.1", 0.1},        {"5699.999999999999", 5699.999999999999},
        {"-1.239", -1.239},
    };
    for (const auto& c : cases) {
        const auto v = values::parseDecimal(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    const auto negativeZero = values::parseDecimal("-0.0");
    ASSERT_TRUE(negativeZero.has_value());
    // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign bit is checked on its own.
    EXPECT_TRUE(std::signbit(*negativeZero));
    // Too small to tell from zero reads as zero; too large for a double is refused.
    EXPECT_EQ(values::parseDecimal("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_FALSE(values::parseDecimal("1" + std::string(400, '0')).has_value());
}

TEST(ParseDecimal, RejectsEverythingElse) {
    const char* rejected[] = {
        "",         " ",     ".",    "-",     "+.",  "-.",    "1e3", "1E3", "1e-3", "inf", "-inf", "nan",
        "infinity", "0x1p3", "0x10", "1.2.3", "1,5", "12 .5", "1 2", "+-1", "--1",  "1-",  "\n1",  "1.5f",
    };
    for (const char* text : rejected) {
        EXPECT_FALSE(values::parseDecimal(text).has_value()) << '"' << text << '"';
    }
}

// Unlike parseDecimal, this one also trims a trailing newline, as in " -2.5E-1\n".
TEST(ParseDecimalWithExponent, TakesAnExponentAndWhiteSpaceAround) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.25e2", 125.0}, {" -2.5E-1\n", -0.25}, {"+1e3", 1000.0}, {"7.5", 7.5}, {"\t.5e+1 ", 5.0}, {"1e-400", 0.0},
    };
    for (const auto& c : cases) {
        const auto v = values::parseDecimalWithExponent(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    const auto negativeZero = values::parseDecimalWithExponent("-1e-400");
    ASSERT_TRUE(negativeZero.has_value());
    EXPECT_TRUE(std::signbit(*negativeZero));

    // The exponent needs at least one digit after an optional sign and must be whole; "1e400"
    // overflows and is refused, while "1e-400" underflows to zero and is taken.
    const char* rejected[] = {"", "e3", "1e", "1e+", "1 e3", "1e 3", "1e3.0", "1e400", "0x1p3", "inf", "1e3e3"};
    for (const char* text : rejected) {
        EXPECT_FALSE(values::parseDecimalWithExponent(text).has_value()) << '"' << text << '"';
    }
}

// The value decides, not how the digits are spread between mantissa and exponent.
TEST(ParseDecimalWithExponent, ReadsTheValueNotTheSpelling) {
    const std::string zeros399(399, '0');
    const std::string zeros400(400, '0');
    // 399 zeros after the point put the 1 at the 400th decimal place, so times 1e400 it is exactly
    // 1. Likewise "0."+zeros399+"17e708" is 17×10^-401 times 10^708, that is 1.7e308, still below
    // the largest double. A zero mantissa stays zero whatever the exponent.
    const struct {
        std::string text;
        double value;
    } taken[] = {
        {"0e99999999999999999999", 0.0},
        {"0.000e-99999999999999999999", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"0." + zeros399 + "1e400", 1.0},
        {"1" + zeros400 + "e-400", 1.0},
        {"0." + zeros399 + "17e708", 1.7e308},
        {"00012.50e-1", 1.25},
    };
    for (const auto& c : taken) {
        const auto v = values::parseDecimalWithExponent(c.text);
        // substr(0, 40) keeps failure messages short for the 400-digit texts.
        ASSERT_TRUE(v.has_value()) << c.text.substr(0, 40);
        EXPECT_EQ(*v, c.value) << c.text.substr(0, 40);
    }
    const auto negativeZero = values::parseDecimalWithExponent("-0e99999999999999999999");
    ASSERT_TRUE(negativeZero.has_value());
    EXPECT_TRUE(std::signbit(*negativeZero));

    // "1"+zeros400+"e0" is 1e400 with no exponent to bring it down, so it overflows like the first
    // two.
    const std::string rejected[] = {
        "0." + zeros399 + "1e800",  // 1e400
        "0." + zeros399 + "2e709",  // 2e309
        "1e99999999999999999999",  "1" + zeros400 + "e0", "0e", "0e--1",
    };
    for (const auto& text : rejected) {
        EXPECT_FALSE(values::parseDecimalWithExponent(text).has_value()) << text.substr(0, 40);
    }
}

TEST(CanonicalIpv4, TakesFourDecimalNumbersUpTo255Only) {
    const struct {
        std::string text;
        const char* address;
    } taken[] = {
        {"10.0.0.7", "10.0.0.7"},
        {"255.255.255.255", "255.255.255.255"},
        {"0.0.0.0", "0.0.0.0"},
        {"010.001.0.07", "10.1.0.7"},  // decimal, never octal
    };
    for (const auto& c : taken) {
        EXPECT_EQ(values::canonicalIpv4(c.text), std::optional<std::string>(c.address)) << c.text;
    }
    // Whitespace, signs, hex and empty fields are refused; the std::string constructors with a
    // length keep the embedded NUL so text after it cannot be ignored; and many leading zeros
    // before 256 still leave it out of range.
    const std::string rejected[] = {
        "999.300..1",
        "256.0.0.1",
        "1.2.3",
        "1.2.3.4.5",
        "1.2.3.4.",
        ".1.2.3.4",
        "1..2.3",
        "",
        std::string("127.0.0.1\0", 10),
        std::string("127.0.0.1\0"
                    "5",
                    11),
        " 1.2.3.4",
        "1.2.3.4 ",
        "1.2.3.+4",
        "1.2.3.-4",
        "0x7f.0.0.1",
        "1.2.3.00000000000000000000256",
        "localhost",
    };
    for (const auto& text : rejected) {
        EXPECT_FALSE(values::canonicalIpv4(text).has_value()) << text;
    }
}

}  // namespace
