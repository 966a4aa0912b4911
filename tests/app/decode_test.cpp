// What the shell makes of the controller's bytes: identity, passcode, firmware text, the text
// it shows, and the torque unit it takes from the settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/connected_system.h"
#include "app/passcode_lock.h"
#include "app/unit_step.h"
#include "app/zephrindict.h"
#include "gui/value_var.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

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
        ASSERT_EQ(c.model.size(), 8U);
        ASSERT_EQ(c.serial.size(), 22U);
        const auto id = app::decodeIdentity(bytes(c.model + c.serial));
        ASSERT_TRUE(id);
        EXPECT_EQ(id->model, c.wantModel);
        EXPECT_EQ(id->serial, c.wantSerial);
    }
}

TEST(Identity, APayloadOfAnyOtherLengthIsNoIdentity) {
    for (std::size_t n : {0U, 1U, 8U, 29U, 31U, 60U}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(app::decodeIdentity(Bytes(n, 'A')));
    }
}

TEST(Passcode, ValueAndEnableAreUnsignedHighByteFirst) {
    struct Case {
        Bytes payload;
        std::uint16_t value, enable;
    };
    for (const Case& c : std::vector<Case>{{{0x04, 0xD2, 0x00, 0x01}, 1234, 1},
                                           {{0xFF, 0xFF, 0x00, 0x00}, 65535, 0},
                                           {{0x80, 0x00, 0x12, 0x34}, 32768, 0x1234}}) {
        const auto code = app::decodePasscode(c.payload);
        ASSERT_TRUE(code);
        EXPECT_EQ(code->value, c.value);
        EXPECT_EQ(code->enable, c.enable);
    }
    EXPECT_FALSE(app::decodePasscode(Bytes{1, 2, 3}));
    EXPECT_FALSE(app::decodePasscode(Bytes{1, 2, 3, 4, 5}));
}

TEST(Firmware, TextKeepsEveryByteAndCompatibilityIsTheMarker) {
    const std::string nul2("01.00.15\0\0", 10);
    EXPECT_EQ(app::decodeVersion(bytes(nul2)), nul2);
    EXPECT_EQ(app::decodeVersion(bytes(nul2)).size(), 10U);
    EXPECT_TRUE(app::isCompatibleVersion(nul2));
    EXPECT_TRUE(app::isCompatibleVersion("xx.00.19"));
    EXPECT_TRUE(app::isCompatibleVersion(".00."));
    EXPECT_FALSE(app::isCompatibleVersion("02.01.03  "));
    EXPECT_FALSE(app::isCompatibleVersion("01.00,15"));
    EXPECT_FALSE(app::isCompatibleVersion("0100.15"));
    EXPECT_FALSE(app::isCompatibleVersion(""));
}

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
        EXPECT_EQ(app::displayText(c.raw), c.shown);
    }
}

// What the Unit field shows is the display unit; a setting it shows as a raw value is cNm.
TEST(TorqueUnit, ASettingOutsideTheUnitListIsCnm) {
    using values::Value;
    optsdict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    struct Case {
        Value setting;
        int unit;
        const char* shows;
    };
    for (const Case& c : std::vector<Case>{{Value{0LL}, 0, "cNm"},
                                           {Value{1LL}, 1, "kgf.cm"},
                                           {Value{2LL}, 2, "lbf.in"},
                                           {Value{3LL}, 3, "in.oz"},
                                           {Value{4LL}, 0, "4"},
                                           {Value{-1LL}, 0, "-1"},
                                           {Value{65535LL}, 0, "65535"},
                                           {Value{2.0}, 0, "2.0"},
                                           {Value{1.5}, 0, "1.5"},
                                           {Value{std::string("lbf.in")}, 2, "lbf.in"},
                                           {Value{std::string("2")}, 0, "2"}}) {
        SCOPED_TRACE(values::toText(c.setting));
        EXPECT_EQ(app::configuration::unitOfSetting(c.setting), c.unit);
        EXPECT_EQ(opts_loadText(*optsdict_UnnitSelDict, c.setting), c.shows);
    }
}

TEST(PasscodeLock, AsksOnlyWhenEnableIsOnAndOpensOnlyForThePasscode) {
    using values::Value;
    EXPECT_TRUE(app::passcodeLockAsks(Value{1LL}));
    EXPECT_TRUE(app::passcodeLockAsks(Value{1.0}));
    for (const Value& v :
         {Value{0LL}, Value{2LL}, Value{-1LL}, Value{std::string("1")}, Value{std::string("On")}, Value{1.5}})
        EXPECT_FALSE(app::passcodeLockAsks(v));

    EXPECT_TRUE(app::passcodeLockOpens(Value{1234LL}, 1234));
    EXPECT_TRUE(app::passcodeLockOpens(Value{0LL}, 0));
    EXPECT_FALSE(app::passcodeLockOpens(Value{1234LL}, 1235));
    EXPECT_FALSE(app::passcodeLockOpens(Value{1234LL}, std::nullopt));
    EXPECT_FALSE(app::passcodeLockOpens(Value{0LL}, std::nullopt));
    EXPECT_FALSE(app::passcodeLockOpens(Value{std::string("1234")}, 1234));
}

TEST(ActionButtonRecords, FourTextButtonsInOrder) {
    ASSERT_EQ(zephrindict_Dictionaries.size(), 4U);
    const std::vector<std::pair<const char*, const char*>> want = {
        {"Serial Number", "Download"}, {"Serial Number", "Read"}, {"Save", "Save"}, {"Serial Number", "Open"}};
    EXPECT_EQ(zephrindict_Dictionaries[0], zephrindict_BtnDownloadDict);
    EXPECT_EQ(zephrindict_Dictionaries[3], zephrindict_BtnOpenTerminalDict);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const guiElementDict& r = *zephrindict_Dictionaries[i];
        EXPECT_EQ(r.labelTxt, want[i].first);
        EXPECT_EQ(r.txtWdg, want[i].second);
        EXPECT_EQ(r.withLabel, false);
        EXPECT_EQ(r.bgLabel, "steelblue");
        EXPECT_EQ(r.fgLabel, "white");
        EXPECT_EQ(r.btnsBg, "steelblue");
        EXPECT_EQ(r.btnActBg, "grey");
        EXPECT_EQ(r.wdgType, "Button");
        EXPECT_EQ(r.wdgContent, "Text");
        EXPECT_FALSE(r.maxUpdateVar || r.maxVal || r.minUpdateVar || r.minVal || r.default_);
        EXPECT_FALSE(r.widthWdg || r.heightWdg);
    }
    zephrindict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    for (const guiElementDictPtr& r : zephrindict_Dictionaries) {
        ASSERT_TRUE(r->updateVar);
        EXPECT_EQ(r->widthWdg, 10);
        EXPECT_EQ(r->heightWdg, 2);
    }
    EXPECT_NE(zephrindict_Dictionaries[0]->updateVar, zephrindict_Dictionaries[1]->updateVar);
}

}  // namespace

namespace {

TEST(UnitStepping, EachArrowFromEachUnitStopsAtTheEnds) {
    using values::Value;
    optsdict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    struct Case {
        Value setting;
        long long right, left;
    };
    for (const Case& c : std::vector<Case>{{Value{0LL}, 1, 0},
                                           {Value{1LL}, 2, 0},
                                           {Value{2LL}, 3, 1},
                                           {Value{3LL}, 3, 2},
                                           // Outside the list: into it, as the field steps.
                                           {Value{7LL}, 0, 3},
                                           {Value{-1LL}, 0, 3},
                                           {Value{2.0}, 0, 3},
                                           {Value{std::string("cNm")}, 1, 0},
                                           {Value{std::string("CNM")}, 0, 3}}) {
        SCOPED_TRACE(values::toText(c.setting));
        EXPECT_EQ(app::unitAfterArrow(c.setting, true), c.right);
        EXPECT_EQ(app::unitAfterArrow(c.setting, false), c.left);
    }
}

}  // namespace
