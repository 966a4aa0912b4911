// The whole upload encoded at once: every request in place, or every problem and no request.

#include "codec_fixture.h"

#include "settings/opts.h"
#include "settings/optsdict.h"
#include "transfer/configuration_codec.h"

namespace {

// With default stores nothing is refused, and every program, sequence and settings request is
// present.
TEST_F(CodecTest, WholeConfiguration) {
    const opts_OptsData settings;
    const auto all = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, settings.arrayValue);
    ASSERT_TRUE(all.ok()) << transfer_ProblemsText(all.problems);
    ASSERT_EQ(all.programs.size(), 64u);
    ASSERT_EQ(all.sequences.size(), 8u);
    for (int p = 0; p < 64; ++p) {
        // Program blocks start at 0 and lie 113 registers apart, so program 64 starts at 113 × 63
        // = 7119.
        EXPECT_EQ(all.programs[p].address, 113 * p);
        // Each block is what the single-program encoder gives for that program's values under its
        // 1-based number.
        EXPECT_EQ(all.programs[p].registers,
                  transfer_EncodeProgramBlock(progs_Programs[p].valuesArray, p + 1).registers);
    }
    for (int s = 0; s < 8; ++s) {
        // Sequence blocks start at 7278, 48 registers apart, so sequence 8 starts at 7614. Each
        // carries 32 registers.
        EXPECT_EQ(all.sequences[s].address, 7278 + 48 * s);
        EXPECT_EQ(all.sequences[s].registers.size(), 32u);
    }
    // The settings go out as three separate requests at their own addresses.
    EXPECT_EQ(all.settings.unitModes.address, 7245);
    EXPECT_EQ(all.settings.selected.address, 7244);
    EXPECT_EQ(all.settings.main.address, 7233);
}

// One problem is planted in each of four places. All four must be reported together, and not a
// single request is kept.
TEST_F(CodecTest, WholeConfigurationRefusedWithEveryProblem) {
    opts_OptsData settings;
    // Index 46 of program 5 is its Description, one character over the 30 that fit.
    progs_Programs[4].valuesArray[46] = std::string(31, 'd');
    // Index 43 of program 64 is its Bar Code. The expected message names the character as U+20AC.
    progs_Programs[63].valuesArray[43] = std::string("\xE2\x82\xAC");
    settings.arrayValue[opts_slotOf(*optsdict_GuestPwSetDict)] = 100000LL;
    // Sequence index 3 is reported as "Sequence D".
    seqs_Sequences[3].seqBarCode = std::string(17, 's');
    const auto all = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, settings.arrayValue);
    EXPECT_FALSE(all.ok());
    EXPECT_TRUE(all.programs.empty());
    EXPECT_TRUE(all.sequences.empty());
    EXPECT_TRUE(all.settings.main.registers.empty());
    // Problems are listed in the order programs, settings, sequences. Each names its store and
    // field, and programs are numbered from 1.
    EXPECT_EQ(transfer_ProblemsText(all.problems),
              "Program 5, Description: has 31 characters, at most 30 fit\n"
              "Program 64, Bar Code: character 1 (U+20AC) does not fit in a byte\n"
              "General Settings, Passcode: 100000 does not fit in its register\n"
              "Sequence D, Barcode: has 17 characters, at most 16 fit");

    std::vector<progs_ProgData> fewer(progs_Programs.begin(), progs_Programs.end() - 1);
    // A program list one short is refused by an exception rather than by a listed problem.
    EXPECT_THROW(transfer_EncodeConfiguration(fewer, seqs_Sequences, settings.arrayValue), std::invalid_argument);
}

// The upload encodes a snapshot: the same requests and problems as from the stores it was taken
// from, and a snapshot that is not whole is refused before anything is encoded.
TEST_F(CodecTest, SnapshotEncodesAsTheStores) {
    opts_OptsData settings;
    progs_Programs[7].valuesArray[46] = std::string("Eight");
    seqs_Sequences[2].seqBarCode = std::string("AB12");
    // Each call copies the stores as they are at that moment, so edits made later show up in the
    // next snapshot.
    const auto snapshotOf = [&] {
        transfer_Snapshot s;
        for (const progs_ProgData& p : progs_Programs) s.programs.push_back(p.valuesArray);
        s.sequences = seqs_Sequences;
        s.settings = settings.arrayValue;
        return s;
    };
    // Two encodings are equal when their addresses, registers and problem text all agree.
    const auto same = [](const transfer_EncodedConfiguration& a, const transfer_EncodedConfiguration& b) {
        ASSERT_EQ(a.programs.size(), b.programs.size());
        for (std::size_t p = 0; p < a.programs.size(); ++p) {
            EXPECT_EQ(a.programs[p].address, b.programs[p].address) << p;
            EXPECT_EQ(a.programs[p].registers, b.programs[p].registers) << p;
        }
        ASSERT_EQ(a.sequences.size(), b.sequences.size());
        for (std::size_t q = 0; q < a.sequences.size(); ++q)
            EXPECT_EQ(a.sequences[q].registers, b.sequences[q].registers);
        EXPECT_EQ(a.settings.main.registers, b.settings.main.registers);
        EXPECT_EQ(a.settings.selected.registers, b.settings.selected.registers);
        EXPECT_EQ(a.settings.unitModes.registers, b.settings.unitModes.registers);
        EXPECT_EQ(transfer_ProblemsText(a.problems), transfer_ProblemsText(b.problems));
    };
    const auto good = transfer_EncodeConfiguration(snapshotOf());
    ASSERT_TRUE(good.ok()) << transfer_ProblemsText(good.problems);
    same(good, transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, settings.arrayValue));

    // The same faults as above in the stores must give the same refusal through the snapshot.
    progs_Programs[4].valuesArray[46] = std::string(31, 'd');
    settings.arrayValue[opts_slotOf(*optsdict_GuestPwSetDict)] = 100000LL;
    const auto bad = transfer_EncodeConfiguration(snapshotOf());
    EXPECT_FALSE(bad.ok());
    same(bad, transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, settings.arrayValue));

    transfer_Snapshot fewer = snapshotOf();
    fewer.programs.pop_back();
    // Removing the last program makes the snapshot not whole, so it is refused before any
    // encoding.
    EXPECT_THROW(transfer_EncodeConfiguration(fewer), std::invalid_argument);
}

}  // namespace
