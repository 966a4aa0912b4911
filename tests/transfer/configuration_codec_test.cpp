// The whole upload encoded at once: every request in place, or every problem and no request.

#include "codec_fixture.h"

#include "settings/opts.h"
#include "settings/optsdict.h"
#include "transfer/configuration_codec.h"

namespace {

TEST_F(CodecTest, WholeConfiguration) {
    const opts_OptsData settings;
    const auto all = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, settings.arrayValue);
    ASSERT_TRUE(all.ok()) << transfer_ProblemsText(all.problems);
    ASSERT_EQ(all.programs.size(), 64u);
    ASSERT_EQ(all.sequences.size(), 8u);
    for (int p = 0; p < 64; ++p) {
        EXPECT_EQ(all.programs[p].address, 113 * p);
        EXPECT_EQ(all.programs[p].registers, transfer_EncodeProgramBlock(progs_Programs[p].valuesArray, p + 1).registers);
    }
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(all.sequences[s].address, 7278 + 48 * s);
        EXPECT_EQ(all.sequences[s].registers.size(), 32u);
    }
    EXPECT_EQ(all.settings.unitModes.address, 7245);
    EXPECT_EQ(all.settings.selected.address, 7244);
    EXPECT_EQ(all.settings.main.address, 7233);
}

TEST_F(CodecTest, WholeConfigurationRefusedWithEveryProblem) {
    opts_OptsData settings;
    progs_Programs[4].valuesArray[46] = std::string(31, 'd');
    progs_Programs[63].valuesArray[43] = std::string("\xE2\x82\xAC");
    settings.arrayValue[opts_slotOf(*optsdict_GuestPwSetDict)] = 100000LL;
    seqs_Sequences[3].seqBarCode = std::string(17, 's');
    const auto all = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, settings.arrayValue);
    EXPECT_FALSE(all.ok());
    EXPECT_TRUE(all.programs.empty());
    EXPECT_TRUE(all.sequences.empty());
    EXPECT_TRUE(all.settings.main.registers.empty());
    EXPECT_EQ(transfer_ProblemsText(all.problems),
              "Program 5, Description: has 31 characters, at most 30 fit\n"
              "Program 64, Bar Code: character 1 (U+20AC) does not fit in a byte\n"
              "General Settings, Passcode: 100000 does not fit in its register\n"
              "Sequence D, Barcode: has 17 characters, at most 16 fit");

    std::vector<progs_ProgData> fewer(progs_Programs.begin(), progs_Programs.end() - 1);
    EXPECT_THROW(transfer_EncodeConfiguration(fewer, seqs_Sequences, settings.arrayValue), std::invalid_argument);
}

}  // namespace
