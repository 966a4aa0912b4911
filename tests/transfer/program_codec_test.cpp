// The program block: the default block register by register, the flags register, the
// running-torque mode table, texts, rounding, values that cannot be sent, and the decoder's cases.

#include "codec_fixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using ::testing::ElementsAreArray;
using R = std::vector<std::uint16_t>;

// Joins the register groups in order so the expected block can be written one field group at a
// time. The 99-register total is checked right after.
R cat(std::initializer_list<R> parts) {
    R out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Register offset, not a record index: the enum's Ramp is record 25, while register 25 is this
// flags word, whose bits the decoder spreads over records 14..24.
constexpr std::size_t kFlags = 25;  // the on/off flags register of a program block

// Index of each record, as the value list has it.
enum : std::size_t {
    // Torque records take two registers each, high word first: record 0 sits at registers 0-1 and
    // record 1 at 2-3.
    TorqueTarg = 0,
    TorqueMax = 1,
    DownshiftAngle = 10,
    DownshiftMode = 11,
    AngleStartMode = 13,
    RampOnOff = 14,
    DefixAllow = 23,
    Rotation = 24,
    Ramp = 25,
    SerialPrintVal = 42,
    Barcode = 43,
    Desc = 46,
    Compensation = 47,
    // One record that the encoder splits into window kind (register 88), evaluation (89) and
    // action (98). Its value is 0..8.
    RtMode = 48,
    RtTimeMin = 49,
    RtTimeMax = 50,
    RtAngleMin = 51,
    RtAngleMax = 52,
    RtTorqueMin = 53,
    RtTorqueMax = 54,
};

// Each group comment gives the decoded meaning of the registers it lists; scaled values go out as
// whole register numbers.
TEST_F(CodecTest, DefaultProgramBlockRegisterByRegister) {
    const R expected = cat({
        {0, 5000, 0, 15000, 0, 0},   // torque target 0.5, maximum 1.5, minimum 0 cNm
        {0, 0, 0, 30000, 0, 0},      // angle target, maximum, minimum
        {0, 0},                      // starting-at torque
        {0, 300, 0, 600},            // final and downshift speed
        {0, 0},                      // downshift torque
        {360},                       // downshift angle
        {0, 2},                      // downshift mode Off, 32 bits
        {0, 0},                      // TA control, angle count start
        {6144},                      // flags: defix allowed, clockwise
        {0, 3, 0, 0, 0, 0, 0, 200},  // ramp 0.3, run, minimum and maximum time 20.0 (x 10)
        {2, 0, 1, 0, 1},             // PVT mode Off, time 0.1, angle 1
        {0, 300, 0, 15000},          // reverse speed and torque
        {2, 0, 1, 0, 1, 0, 3},       // pre-tightening reverse: Off, 0.1, 1, 0.3
        {2, 0, 1, 0, 1, 0, 3},       // auto-reverse: Off, 0.1, 1, 0.3
        {0, 0},                      // serial print
        R(8, 0),                     // empty bar code
        {0, 0},                      // socket
        {0, 1},                      // screws: program 1
        textRegs("Program 1", 15),   // description
        {0, 1000},                   // compensation 1.000
        {2, 0},                      // running torque Off: window kind, evaluation
        {0, 900, 0, 20},             // window angles 0, 900; times 0.0, 2.0 (x 10)
        {0, 0, 0, 10000},            // running torque minimum 0, maximum 1.0
        {2},                         // action Off
    });
    // A program block is 99 registers; DecodingCases shows that 98 or 100 make the decoder throw.
    ASSERT_EQ(expected.size(), 99u);
    const auto block = transfer_EncodeProgramBlock(defaults(1), 1);
    ASSERT_TRUE(block.ok()) << transfer_ProblemsText(block.problems);
    EXPECT_THAT(block.registers, ElementsAreArray(expected));

    // Two bytes per register, high first. Register 25 lands at bytes 50-51, and register 71, the
    // first of the description, starts at byte 142 with its first character.
    const values::Bytes bytes = transfer_RegistersToBytes(block.registers);
    ASSERT_EQ(bytes.size(), 198u);
    EXPECT_EQ(bytes[50], 0x18);  // 6144 = 0x1800, high byte first
    EXPECT_EQ(bytes[51], 0x00);
    EXPECT_EQ(bytes[142], 'P');

    // Program 64 differs only in its screws and description.
    const auto last = transfer_EncodeProgramBlock(defaults(64), 64);
    // Register 70 is the low word of the screws value, and the 15 description registers start at
    // 71.
    R expected64 = expected;
    expected64[70] = 64;
    const R desc = textRegs("Program 64", 15);
    std::copy(desc.begin(), desc.end(), expected64.begin() + 71);
    EXPECT_THAT(last.registers, ElementsAreArray(expected64));
}

TEST_F(CodecTest, FlagsRegister) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, long long>> set;
        std::uint16_t flags;
    };
    // 0x1FDE sets bits 1-4 and 6-12. The default 6144 = 0x1800 is bits 11 and 12, which the bits
    // table maps to records 23 (defix) and 24 (rotation). The lever case shows that record 13 sets
    // no bit, and the last case shows a stored 7 sending bit 1 only.
    std::vector<Case> cases = {
        {"defaults", {}, 6144},
        {"lever, all off, counter-clockwise", {{AngleStartMode, 1}, {DefixAllow, 0}, {Rotation, 0}}, 0},
        {"every flag on", {{14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}}, 0x1FDE},
        {"a stored position above 1 counts as on", {{RampOnOff, 7}, {DefixAllow, 0}, {Rotation, 0}}, 0x0002},
    };
    // bits[k] is the register bit of record 14 + k. Bits 0, 5 and 13..15 carry no record.
    const int bits[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
    for (std::size_t k = 0; k < 11; ++k) {
        std::vector<std::pair<std::size_t, long long>> only;
        // Turns record 14 + k on and every other flag record off, defix and rotation included, so
        // the register must hold that one bit alone.
        for (std::size_t i = 14; i <= 24; ++i) only.emplace_back(i, i == 14 + k ? 1 : 0);
        cases.push_back({"one flag", only, static_cast<std::uint16_t>(1u << bits[k])});
    }
    for (const auto& c : cases) {
        auto v = defaults();
        for (const auto& [i, val] : c.set) v[i] = val;
        const auto block = transfer_EncodeProgramBlock(v, 1);
        ASSERT_TRUE(block.ok()) << c.name;
        EXPECT_EQ(block.registers[kFlags], c.flags) << c.name;

        // Back: each flag record 0 or 1, the other records untouched by the flags.
        const auto back = transfer_DecodeProgramBlock(block.registers);
        for (std::size_t i = 14; i <= 24; ++i) {
            // Reads each record's bit from the dictionary rather than from the local table, so the
            // two are checked against each other.
            const long long want = (c.flags >> progsdict_Dictionaries[i]->bit.value()) & 1;
            EXPECT_EQ(back[i], values::Value(want)) << c.name << " record " << i;
        }
    }
}

// Mode 0 is all Off (2, 0, 2). Modes 1-4 use action 0 and modes 5-8 action 1. Kind 0 (modes 1, 2,
// 5, 6) is the time window, kind 1 the angle window. Evaluation 1 picks the second mode of each
// pair.
TEST_F(CodecTest, RunningTorqueModeTable) {
    struct Case {
        long long mode;
        std::uint16_t kind, eval, action;
        bool timeWindow;
    };
    const Case cases[] = {
        {0, 2, 0, 2, true}, {1, 0, 0, 0, true}, {2, 0, 1, 0, true},  {3, 1, 0, 0, false}, {4, 1, 1, 0, false},
        {5, 0, 0, 1, true}, {6, 0, 1, 1, true}, {7, 1, 0, 1, false}, {8, 1, 1, 1, false},
    };
    for (const auto& c : cases) {
        auto v = defaults();
        v[RtMode] = c.mode;
        // Both windows get values away from their defaults, so the decode shows which pair
        // survives. A time of 1.2 goes out as register 12 (x 10).
        v[RtTimeMin] = 1.2;
        v[RtTimeMax] = 3.4;
        v[RtAngleMin] = 15LL;
        v[RtAngleMax] = 720LL;
        const auto block = transfer_EncodeProgramBlock(v, 1);
        ASSERT_TRUE(block.ok());
        const auto& r = block.registers;
        EXPECT_EQ(r[88], c.kind) << "mode " << c.mode;
        EXPECT_EQ(r[89], c.eval) << "mode " << c.mode;
        EXPECT_EQ(r[98], c.action) << "mode " << c.mode;
        // Both windows always go out, angles first.
        EXPECT_THAT(R(r.begin() + 90, r.begin() + 94), ElementsAreArray(R{15, 720, 12, 34})) << "mode " << c.mode;

        const auto back = transfer_DecodeProgramBlock(r);
        EXPECT_EQ(back[RtMode], values::Value(c.mode));
        // The window the mode does not use comes back as its fixed defaults, times 0.0/2.0 or
        // angles 0/900. Time is compared to 12 * 0.1, the decoder's own product, not to the
        // literal 1.2.
        if (c.timeWindow) {
            EXPECT_EQ(back[RtTimeMin], values::Value(12 * 0.1));
            EXPECT_EQ(back[RtTimeMax], values::Value(34 * 0.1));
            EXPECT_EQ(back[RtAngleMin], values::Value(0LL));
            EXPECT_EQ(back[RtAngleMax], values::Value(900LL));
        } else {
            EXPECT_EQ(back[RtTimeMin], values::Value(0.0));
            EXPECT_EQ(back[RtTimeMax], values::Value(2.0));
            EXPECT_EQ(back[RtAngleMin], values::Value(15LL));
            EXPECT_EQ(back[RtAngleMax], values::Value(720LL));
        }
    }
}

// Pairs found in the table give their mode. Kind or action 2 gives mode 0. A pair outside the
// table gives the kind value itself, and action 1 adds 4 to it. Any other action leaves that
// value, so {0, 0, 9} is 1 like {0, 0, 0}. The result is a long long, so 65535 + 4 gives 65539
// without wrapping.
TEST_F(CodecTest, RunningTorqueModeFromRegisters) {
    struct Case {
        transfer_RtModeRegs regs;
        long long mode;
    };
    const Case cases[] = {
        {{2, 0, 2}, 0},
        {{2, 1, 0}, 0},
        {{0, 0, 2}, 0},  // kind or action Off
        {{1, 5, 0}, 1},  // pair outside the table keeps the kind
        {{7, 0, 0}, 7},
        {{7, 0, 1}, 11},  // likewise, then monitor adds 4
        {{0, 0, 9}, 1},   // any other action leaves the mode
        {{65535, 65535, 1}, 65539},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transfer_RtModeFromRegs(c.regs), c.mode)
            << c.regs.windowKind << "," << c.regs.evaluation << "," << c.regs.action;
    }
    // Only modes 0..8 have registers; -1 and 9 give an empty result.
    EXPECT_FALSE(transfer_RtModeToRegs(-1));
    EXPECT_FALSE(transfer_RtModeToRegs(9));
}

// Each case either places bytes into the text's registers, two per register, or yields exactly one
// problem with the given reason.
TEST_F(CodecTest, Texts) {
    struct Case {
        const char* name;
        std::size_t index;
        std::string text;
        std::string bytes;    // what goes out, when it fits
        const char* problem;  // else the reason
    };
    // Trailing NULs are not counted toward the limit, which is why 2 letters plus 14 NULs fit.
    // UTF-8 input is stored one byte per code point, and bytes that are not valid UTF-8 go out as
    // themselves. Positions in reasons count from 1, so the character after "Torque " is character
    // 8.
    const Case cases[] = {
        {"bar code of 5", Barcode, "AB-12", "AB-12", nullptr},
        {"bar code of 16", Barcode, "0123456789ABCDEF", "0123456789ABCDEF", nullptr},
        {"bar code with NUL fill from the controller", Barcode, std::string("AB") + std::string(14, '\0'), "AB",
         nullptr},
        {"description", Desc, "Program 1", "Program 1", nullptr},
        {"description of 30", Desc, std::string(30, 'x'), std::string(30, 'x'), nullptr},
        {"Latin-1 characters as their codes", Desc, "Schraube \xC3\xA9\xC3\xBF", "Schraube \xE9\xFF", nullptr},
        {"raw bytes read one by one", Barcode, "\xE9\x80", "\xE9\x80", nullptr},
        {"bar code of 17", Barcode, "0123456789ABCDEFG", "", "has 17 characters, at most 16 fit"},
        {"description of 31", Desc, std::string(31, 'x'), "", "has 31 characters, at most 30 fit"},
        {"a character beyond a byte", Desc, "Torque \xE2\x82\xAC", "", "character 8 (U+20AC) does not fit in a byte"},
    };
    for (const auto& c : cases) {
        auto v = defaults(3);
        v[c.index] = c.text;
        const auto block = transfer_EncodeProgramBlock(v, 3);
        if (c.problem == nullptr) {
            ASSERT_TRUE(block.ok()) << c.name << ": " << transfer_ProblemsText(block.problems);
            // The bar code takes registers 59..66 (8 registers for 16 bytes) and the description
            // 71..85 (15 for 30). textRegs pads the expected bytes to that width.
            const std::size_t at = c.index == Barcode ? 59 : 71, regs = c.index == Barcode ? 8 : 15;
            EXPECT_THAT(R(block.registers.begin() + static_cast<long>(at),
                          block.registers.begin() + static_cast<long>(at + regs)),
                        ElementsAreArray(textRegs(c.bytes, regs)))
                << c.name;
        } else {
            // On any problem the block carries no registers at all; the problem names the program,
            // the parameter's label and the reason.
            EXPECT_TRUE(block.registers.empty()) << c.name;
            ASSERT_EQ(block.problems.size(), 1u) << c.name;
            const std::string label = c.index == Barcode ? "Bar Code" : "Description";
            EXPECT_EQ(block.problems[0], (transfer_EncodeProblem{"Program 3", label, c.problem})) << c.name;
        }
    }
}

// A wide value is rebuilt as high * 65536 + low from registers reg - 1 and reg.
TEST_F(CodecTest, ScaledValuesAreRoundedToTheNearestRegisterValue) {
    struct Case {
        const char* name;
        std::size_t index;
        values::Value stored;
        std::size_t reg;  // offset of the value's last register
        bool wide;        // two registers
        long long sent;
    };
    // Whichever side of 5700 the product 0.57 * 10000 lands, rounding to the nearest sends 5700. 1
    // lbf.in is about 112984.9, which goes out as 112985. 1700000 needs both registers (25 * 65536
    // + 61600). Compensation and ramp use multipliers 0.001 and 0.1, so 1.001 goes out as 1001 and
    // 0.3 as 3. The window end time takes a single register.
    const Case cases[] = {
        {"0.57 cNm as the editor stores it", TorqueTarg, 0.57 * 10000.0, 1, true, 5700},
        {"torque a hair above", TorqueTarg, 5700.000000000001, 1, true, 5700},
        {"torque from a download", TorqueTarg, 5699LL, 1, true, 5699},
        {"1 lbf.in as the editor stores it", TorqueMax, 1.0 / 0.0885074 * 10000.0, 3, true, 112985},
        {"a torque too large for one register", TorqueMax, 1700000.0, 3, true, 1700000},
        {"compensation 1.001", Compensation, 1.001, 87, true, 1001},
        {"compensation 0.999", Compensation, 0.999, 87, true, 999},
        {"ramp 0.3", Ramp, 0.3, 27, true, 3},
        {"ramp from a download", Ramp, 3 * 0.1, 27, true, 3},
        {"window end time 1.9", RtTimeMax, 1.9, 93, false, 19},
    };
    for (const auto& c : cases) {
        auto v = defaults();
        v[c.index] = c.stored;
        const auto block = transfer_EncodeProgramBlock(v, 1);
        ASSERT_TRUE(block.ok()) << c.name;
        const auto& r = block.registers;
        const long long got = c.wide ? r[c.reg - 1] * 65536LL + r[c.reg] : r[c.reg];
        EXPECT_EQ(got, c.sent) << c.name;
    }
}

TEST_F(CodecTest, ValuesThatCannotBeSentAreReported) {
    struct Case {
        const char* name;
        std::size_t index;
        values::Value stored;
        const char* parameter;
        const char* reason;
    };
    // Torque reasons divide by 10000, so -5000 reads -0.5 cNm and 5e9 reads 500000.0 cNm. The
    // angle and option records hold one register each, so 70000 and 65536 fail. Values of the
    // wrong kind, NaN and mode 9 are each refused with their own text.
    const Case cases[] = {
        {"negative torque", TorqueTarg, -5000.0, "Torque Target [cNm]", "-0.5 cNm is below 0"},
        {"torque beyond 32 bits", TorqueMax, 5e9, "Torque Max [cNm]", "500000.0 cNm does not fit in its registers"},
        {"angle beyond 16 bits", DownshiftAngle, 70000LL, "Downshift Angle", "70000 does not fit in its registers"},
        {"option beyond 16 bits", AngleStartMode, 65536LL, "Angle Count Starting At",
         "65536 does not fit in its registers"},
        {"not a number", Ramp, std::string("fast"), "Ramp", "the text \"fast\" is not a number"},
        {"not finite", Compensation, std::nan(""), "Compensation", "nan is not a number"},
        {"not whole", SerialPrintVal, 2.5, "Serial Print", "2.5 is not a whole number"},
        {"running-torque mode 9", RtMode, 9LL, "Running Torque (RT)", "mode 9 is none of its options"},
        {"flag holding text", Rotation, std::string("Clockwise"), "Rotation",
         "the text \"Clockwise\" is not an option position"},
        {"text holding a number", Desc, 5LL, "Description", "5 is not a text"},
    };
    // Every reason is prefixed with the program's name and the parameter's label, joined as
    // "Program 7, label: reason".
    for (const auto& c : cases) {
        auto v = defaults(7);
        v[c.index] = c.stored;
        const auto block = transfer_EncodeProgramBlock(v, 7);
        EXPECT_TRUE(block.registers.empty()) << c.name;
        ASSERT_EQ(block.problems.size(), 1u) << c.name;
        EXPECT_EQ(block.problems[0].text(), std::string("Program 7, ") + c.parameter + ": " + c.reason) << c.name;
    }

    // Positions past their option list that fit their registers go out as read.
    auto v = defaults();
    // Option positions past their list are sent unchanged while they fit: 7 goes into the low word
    // of the downshift mode (register 22) and 65535 into register 24.
    v[DownshiftMode] = 7LL;
    v[AngleStartMode] = 65535LL;
    const auto block = transfer_EncodeProgramBlock(v, 1);
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(block.registers[22], 7);
    EXPECT_EQ(block.registers[24], 65535);

    // Every problem is listed; a short list names each missing entry.
    auto shortList = defaults();
    // Only records 0..49 remain, and each of the five absent records 50..54 is reported. The first
    // reason names the window's start angle.
    shortList.resize(50);
    const auto missing = transfer_EncodeProgramBlock(shortList, 2);
    EXPECT_TRUE(missing.registers.empty());
    ASSERT_EQ(missing.problems.size(), 5u);
    EXPECT_EQ(missing.problems[0].text(), "Program 2, RT Window Start, Angle: has no stored value");
}

// In an all-zero block, kind 0, evaluation 0 and action 0 decode as mode 1, a time window, so the
// angle pair falls back to 0/900. Text records become NUL strings of full width.
TEST_F(CodecTest, DecodingCases) {
    const R zero(99, 0);
    const auto v = transfer_DecodeProgramBlock(zero);
    ASSERT_EQ(v.size(), 55u);
    for (std::size_t i : {0, 1, 2, 6, 9, 33, 53, 54}) EXPECT_EQ(v[i], values::Value(0LL)) << i;
    for (std::size_t i = 14; i <= 24; ++i) EXPECT_EQ(v[i], values::Value(0LL)) << i;
    EXPECT_EQ(v[3], values::Value(0LL));     // Int records stay whole
    EXPECT_EQ(v[Ramp], values::Value(0.0));  // Float records are doubles
    EXPECT_EQ(v[DownshiftMode], values::Value(0LL));
    EXPECT_EQ(v[Barcode], values::Value(std::string(16, '\0')));
    EXPECT_EQ(v[Desc], values::Value(std::string(30, '\0')));
    EXPECT_EQ(v[Compensation], values::Value(0.0));
    EXPECT_EQ(v[RtMode], values::Value(1LL));
    EXPECT_EQ(v[RtTimeMin], values::Value(0.0));
    EXPECT_EQ(v[RtAngleMax], values::Value(900LL));

    R r = zero;
    // Action 2 means Off, so the mode is 0 whatever the kind and evaluation.
    r[98] = 2;
    EXPECT_EQ(transfer_DecodeProgramBlock(r)[RtMode], values::Value(0LL));

    r = zero;
    // r[2] is the high word of the maximum, so 1 decodes as 65536. A flags word of 0xFFFF sets
    // every flag record to 1.
    r[1] = 5000;  // torque target, low register
    r[2] = 1;     // torque maximum, high register
    r[kFlags] = 0xFFFF;
    r[27] = 3;  // ramp
    r[59] = ('A' << 8) | 'B';
    // Byte 0xE9 is read as a Latin-1 code point and stored as two UTF-8 bytes; 'x' follows, then
    // NUL fill to 30.
    r[71] = (0xE9 << 8) | 'x';
    r[87] = 1001;
    // Kind 1, evaluation 1 and action 1 give mode 8, an angle window. Angles 10 and 20 are kept,
    // and the times at registers 92-93 (30, 40) are replaced by 0.0 and 2.0.
    r[88] = 1, r[89] = 1, r[98] = 1;  // angle, peak, monitor
    r[90] = 10, r[91] = 20, r[92] = 30, r[93] = 40;
    const auto d = transfer_DecodeProgramBlock(r);
    EXPECT_EQ(d[TorqueTarg], values::Value(5000LL));
    EXPECT_EQ(d[TorqueMax], values::Value(65536LL));
    for (std::size_t i = 14; i <= 24; ++i) EXPECT_EQ(d[i], values::Value(1LL)) << i;
    EXPECT_EQ(d[Ramp], values::Value(0.30000000000000004));
    EXPECT_EQ(d[Barcode], values::Value(std::string("AB") + std::string(14, '\0')));
    EXPECT_EQ(d[Desc], values::Value(std::string("\xC3\xA9x") + std::string(28, '\0')));
    EXPECT_EQ(d[Compensation], values::Value(1001 * 0.001));
    EXPECT_EQ(d[RtMode], values::Value(8LL));
    EXPECT_EQ(d[RtTimeMin], values::Value(0.0));
    EXPECT_EQ(d[RtTimeMax], values::Value(2.0));
    EXPECT_EQ(d[RtAngleMin], values::Value(10LL));
    EXPECT_EQ(d[RtAngleMax], values::Value(20LL));

    r = zero;
    // Bits that carry no record are ignored, so every flag record decodes as 0.
    r[kFlags] = 0x0021 | 0xE000;  // bits 0, 5, 13..15 carry no record
    const auto f = transfer_DecodeProgramBlock(r);
    for (std::size_t i = 14; i <= 24; ++i) EXPECT_EQ(f[i], values::Value(0LL)) << i;

    // A block must be exactly 99 registers; one more or one fewer throws std::invalid_argument.
    EXPECT_THROW(transfer_DecodeProgramBlock(R(98, 0)), std::invalid_argument);
    EXPECT_THROW(transfer_DecodeProgramBlock(R(100, 0)), std::invalid_argument);
}

}  // namespace
