// The general settings: the three upload requests, values that do not fit a register, and the
// decoding of the block read from 7232.

#include "settings/opts.h"
#include "settings/optsdict.h"
#include "transfer/settings_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using R = std::vector<std::uint16_t>;
using Slots = std::vector<values::Value>;

// Gives the array index of a dictionary record, so the cases name settings rather than raw
// indexes.
std::size_t slot(const guiElementDictPtr& rec) { return opts_slotOf(*rec); }

// Each case sets some slots of the default array and compares three whole write requests, each an
// address and its registers. These are the unit and modes at 7245, the selected program or
// sequence at 7244 or 7243, and the ten main settings at 7233.
TEST(SettingsCodec, ThreeRequests) {
    struct Case {
        const char* name;
        std::vector<std::pair<guiElementDictPtr, values::Value>> set;
        transfer_WriteRequest unitModes, selected, main;
    };
    const R zeros(10, 0);
    // Screw mode 1 sends the sequence slot plus one to 7243, so 2 goes out as 3 and -1 as 0. Any
    // other screw mode, 5 included, sends the program to 7244, and only one of the two goes out.
    // The unit-modes registers are unit, screw mode and reverse mode in that order, and 65535 is
    // accepted in a main register.
    const Case cases[] = {
        {"defaults", {}, {7245, {0, 0, 0}}, {7244, {1}}, {7233, zeros}},
        {"sequence C in screw mode Sequence",
         {{optsdict_NrSeqDict, 2LL}, {optsdict_ScrewModeDict, 1LL}, {optsdict_NrPrgDict, 40LL}},
         {7245, {0, 1, 0}},
         {7243, {3}},
         {7233, zeros}},
        {"program 40 in screw mode Program",
         {{optsdict_NrSeqDict, 2LL}, {optsdict_NrPrgDict, 40LL}},
         {7245, {0, 0, 0}},
         {7244, {40}},
         {7233, zeros}},
        {"a screw mode past its list counts as Program",
         {{optsdict_ScrewModeDict, 5LL}, {optsdict_NrPrgDict, 9LL}},
         {7245, {0, 5, 0}},
         {7244, {9}},
         {7233, zeros}},
        {"a sequence slot of -1 from the controller goes back as 0",
         {{optsdict_NrSeqDict, -1LL}, {optsdict_ScrewModeDict, 1LL}},
         {7245, {0, 1, 0}},
         {7243, {0}},
         {7233, zeros}},
        {"unit lbf.in, reverse mode Switch",
         {{optsdict_UnnitSelDict, 2LL}, {optsdict_ReverseModeDict, 1LL}},
         {7245, {2, 0, 1}},
         {7244, {1}},
         {7233, zeros}},
        {"the ten main settings in register order",
         {{optsdict_SelectLangDict, 10LL},
          {optsdict_TimerModeDict, 11LL},
          {optsdict_GuestPwSetDict, 65535LL},
          {optsdict_GuestPwEnDict, 1LL},
          {optsdict_CmdSelectDict, 2LL},
          {optsdict_RemotePrgDict, 3LL},
          {optsdict_RemoteSeqDict, 4LL},
          {optsdict_RstModeDict, 5LL},
          {optsdict_BarCodeModeDict, 6LL},
          {optsdict_VNKXTarvioDict, 7LL}},
         {7245, {0, 0, 0}},
         {7244, {1}},
         {7233, {10, 11, 65535, 1, 2, 3, 4, 5, 6, 7}}},
        {"settings 10 to 14 never go out",
         {{optsdict_LockWithoutConnectionDict, 1LL},
          {optsdict_SwiftBerth05Dict, std::string("x")},
          {optsdict_BuzzerSoundDict, 99999LL},
          {optsdict_PrintStringFormatDict, -4LL},
          {optsdict_StationNameDict, std::string("LINE 4 \xE2\x82\xAC")}},
         {7245, {0, 0, 0}},
         {7244, {1}},
         {7233, zeros}},
    };
    for (const auto& c : cases) {
        // A fresh default array per case, so no setting carries into the next case.
        Slots a = opts_OptsData().arrayValue;
        for (const auto& [rec, v] : c.set) a[slot(rec)] = v;
        const auto enc = transfer_EncodeSettings(a);
        ASSERT_TRUE(enc.ok()) << c.name << ": " << transfer_ProblemsText(enc.problems);
        EXPECT_EQ(enc.requests.unitModes, c.unitModes) << c.name;
        EXPECT_EQ(enc.requests.selected, c.selected) << c.name;
        EXPECT_EQ(enc.requests.main, c.main) << c.name;
    }
}

// A value past 0 to 65535, a text or a fraction is refused with one problem naming the setting's
// label. Any refusal leaves the main request with no registers.
TEST(SettingsCodec, ValuesThatCannotBeSentAreReported) {
    struct Case {
        const char* name;
        std::vector<std::pair<guiElementDictPtr, values::Value>> set;
        std::vector<std::string> problems;
    };
    // In screw mode Sequence the slot goes out plus one, so 65535 would need 65536, yet the text
    // quotes the stored 65535. With several bad values each is reported, unit before program.
    const Case cases[] = {
        {"passcode above 16 bits",
         {{optsdict_GuestPwSetDict, 70000LL}},
         {"General Settings, Passcode: 70000 does not fit in its register"}},
        {"negative option",
         {{optsdict_RstModeDict, -1LL}},
         {"General Settings, Reset Type: -1 does not fit in its register"}},
        {"text in an option",
         {{optsdict_SelectLangDict, std::string("English")}},
         {"General Settings, Language: the text \"English\" is not a whole number"}},
        {"selected sequence past 16 bits in screw mode Sequence",
         {{optsdict_NrSeqDict, 65535LL}, {optsdict_ScrewModeDict, 1LL}},
         {"General Settings, Nr Sequence: 65535 does not fit in its register"}},
        {"several at once",
         {{optsdict_UnnitSelDict, 1.5}, {optsdict_NrPrgDict, 65536LL}},
         {"General Settings, Unit: 1.5 is not a whole number",
          "General Settings, Nr Program: 65536 does not fit in its register"}},
    };
    for (const auto& c : cases) {
        Slots a = opts_OptsData().arrayValue;
        for (const auto& [rec, v] : c.set) a[slot(rec)] = v;
        const auto enc = transfer_EncodeSettings(a);
        std::vector<std::string> got;
        for (const auto& p : enc.problems) got.push_back(p.text());
        EXPECT_EQ(got, c.problems) << c.name;
        EXPECT_TRUE(enc.requests.main.registers.empty()) << c.name;
    }
    // The selection that is not sent needs no room.
    Slots a = opts_OptsData().arrayValue;
    // The default screw mode sends the program (the defaults case writes 7244), so 70000 is never
    // range-checked.
    a[slot(optsdict_NrSeqDict)] = 70000LL;
    EXPECT_TRUE(transfer_EncodeSettings(a).ok());

    // An array of 20 slots, one short of the default's 21, throws std::invalid_argument instead of
    // giving requests.
    EXPECT_THROW(transfer_EncodeSettings(Slots(20, 0LL)), std::invalid_argument);
}

// The 16 registers from 7232 onward land as follows. 7232 to 7242 go to slots 0 to 10, though slot
// 2 (Time Mode) ends as 0 while its register reads 1. Slots 11 to 15 keep what they held, and 7243
// to 7247 go to slots 16 to 20.
TEST(SettingsCodec, Decoding) {
    Slots a = opts_OptsData().arrayValue;
    a[11] = 7LL;
    a[15] = std::string("STATION");
    // Worked through: regs[11] is 7243, so its 0 becomes slot 16 as -1. regs[12] = 64 is the
    // program, and regs[13] = 7 is a unit past its list, kept as read.
    const R regs = {0x1234, 1, 1, 4321, 1, 2, 3, 2, 3, 5, 2, 0, 64, 7, 1, 1};
    transfer_DecodeSettingsBlock(regs, a);
    const Slots expected = {0x1234LL,
                            1LL,
                            0LL /* Time Mode */,
                            4321LL,
                            1LL,
                            2LL,
                            3LL,
                            2LL,
                            3LL,
                            5LL,
                            2LL,
                            7LL,
                            0LL,
                            1LL,
                            1LL,
                            std::string("STATION"),  // slots 11..15 kept
                            -1LL /* 7243 less one */,
                            64LL,
                            7LL /* unit past its list */,
                            1LL,
                            1LL};
    EXPECT_EQ(a, expected);

    // A sequence register of 3 decodes to 2, the inverse of the plus one the encoder adds.
    R seqC = regs;
    seqC[11] = 3;
    transfer_DecodeSettingsBlock(seqC, a);
    EXPECT_EQ(a[slot(optsdict_NrSeqDict)], values::Value(2LL));

    // Only exactly 16 registers are accepted; any other count throws and leaves the array
    // unchanged.
    const Slots before = a;
    EXPECT_THROW(transfer_DecodeSettingsBlock(R(15, 0), a), std::invalid_argument);
    EXPECT_THROW(transfer_DecodeSettingsBlock(R(17, 0), a), std::invalid_argument);
    EXPECT_EQ(a, before);
    // A block of the right size still throws when the array has only 20 slots.
    Slots shortArray(20, 0LL);
    EXPECT_THROW(transfer_DecodeSettingsBlock(R(16, 0), shortArray), std::invalid_argument);
}

}  // namespace
