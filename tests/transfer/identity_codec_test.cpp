// What connecting reads from the controller, decoded: identity, passcode, firmware text, and
// controller text made safe to show.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/identity_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies each char into one byte, so NULs and high bytes in length-built strings reach the decoder
// unchanged.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The expectations show the trimming: the model loses trailing spaces and NUL fill but keeps a
// leading space, while the serial is cut at both ends of spaces, tabs, CR, LF and NULs. Bytes of
// 0x80 and above are dropped, and a NUL inside the model survives. Shell-like text comes back only
// as a string to compare.
TEST(Identity, ModelAndSerialNumberAreTrimmedAsciiTexts) {
    struct Case {
        std::string model;   // 8 bytes
        std::string serial;  // 22 bytes
        std::string wantModel, wantSerial;
    };
    const std::vector<Case> cases = {
        {std::string("AB12\0\0\0\0", 8), std::string("  SN42") + std::string(16, '\0'), "AB12", "SN42"},
        {"QR 20   ", std::string("\t\r\nX-9 Y\n") + std::string(13, ' '), "QR 20", "X-9 Y"},
        {std::string("A\xC3\xA9"
                     "B\xFF   ",
                     8),
         std::string("\x80S\x81N", 4) + std::string(18, '\0'), "AB", "SN"},
        {std::string(" lead\0\0\0", 8), std::string(22, '\0'), " lead", ""},
        {"[exit 1]", "$x;{rm -rf /}\\\"       ", "[exit 1]", "$x;{rm -rf /}\\\""},
        {std::string("A\0B\0\0\0\0\0", 8), std::string(22, ' '), std::string("A\0B", 3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantModel);
        // A std::string built from a literal stops at its first NUL, so cases with NULs pass an
        // explicit length. These checks catch a case whose size came out wrong, since 8 + 22 = 30
        // bytes is the only payload length shown to decode.
        ASSERT_EQ(c.model.size(), 8U);
        ASSERT_EQ(c.serial.size(), 22U);
        const auto id = transfer::decodeIdentity(bytes(c.model + c.serial));
        ASSERT_TRUE(id);
        EXPECT_EQ(id->model, c.wantModel);
        EXPECT_EQ(id->serial, c.wantSerial);
    }
}

// Lengths on both sides of 30 (29, 31) and far from it each give an empty result rather than a
// partial identity.
TEST(Identity, APayloadOfAnyOtherLengthIsNoIdentity) {
    for (std::size_t n : {0U, 1U, 8U, 29U, 31U, 60U}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(transfer::decodeIdentity(Bytes(n, 'A')));
    }
}

// Two 16-bit words, high byte first: {0x04, 0xD2} is 1234 and {0x80, 0x00} is 32768, which shows
// no sign extension.
TEST(Passcode, ValueAndEnableAreUnsignedHighByteFirst) {
    struct Case {
        Bytes payload;
        std::uint16_t value, enable;
    };
    for (const Case& c : std::vector<Case>{{{0x04, 0xD2, 0x00, 0x01}, 1234, 1},
                                           {{0xFF, 0xFF, 0x00, 0x00}, 65535, 0},
                                           {{0x80, 0x00, 0x12, 0x34}, 32768, 0x1234}}) {
        const auto code = transfer::decodePasscode(c.payload);
        ASSERT_TRUE(code);
        EXPECT_EQ(code->value, c.value);
        EXPECT_EQ(code->enable, c.enable);
    }
    // Three and five bytes are both refused; each accepted payload above is exactly four bytes.
    EXPECT_FALSE(transfer::decodePasscode(Bytes{1, 2, 3}));
    EXPECT_FALSE(transfer::decodePasscode(Bytes{1, 2, 3, 4, 5}));
}

// decodeVersion keeps trailing NULs (size stays 10). Compatibility depends only on the text
// containing ".00." anywhere, so "xx.00.19" and the bare ".00." pass. "0100.15", "01.00,15" and
// the empty string fail.
TEST(Firmware, TextKeepsEveryByteAndCompatibilityIsTheMarker) {
    const std::string nul2("01.00.15\0\0", 10);
    EXPECT_EQ(transfer::decodeVersion(bytes(nul2)), nul2);
    EXPECT_EQ(transfer::decodeVersion(bytes(nul2)).size(), 10U);
    EXPECT_TRUE(transfer::isCompatibleVersion(nul2));
    EXPECT_TRUE(transfer::isCompatibleVersion("xx.00.19"));
    EXPECT_TRUE(transfer::isCompatibleVersion(".00."));
    EXPECT_FALSE(transfer::isCompatibleVersion("02.01.03  "));
    EXPECT_FALSE(transfer::isCompatibleVersion("01.00,15"));
    EXPECT_FALSE(transfer::isCompatibleVersion("0100.15"));
    EXPECT_FALSE(transfer::isCompatibleVersion(""));
}

// Each byte is read as a Latin-1 code point and written as UTF-8, so 0xE9 becomes two bytes. Bytes
// below 0x20, 0x7F and 0x80..0x9F are removed, while 0xA0 and 0xFF stay and trailing spaces are
// kept.
TEST(DisplayText, ControllerBytesBecomeShowableText) {
    struct Case {
        std::string raw, shown;
    };
    for (const Case& c : std::vector<Case>{
             {std::string("01.00.15\0\0", 10), "01.00.15"},
             {"02.01.03  ", "02.01.03  "},
             {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},            // Latin-1 letters stay visible
             {"\xFF\x80\x9F\xA0", "\xC3\xBF\xC2\xA0"},      // C1 controls left out
             {std::string("a\0b\x1B[2J\x7F", 8), "ab[2J"},  // NUL, ESC and DEL left out
             {"[exec rm x]", "[exec rm x]"},                // shown as text, never run
         }) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(transfer::displayText(c.raw), c.shown);
    }
}

}  // namespace
