// Arbitrary register blocks from the controller: the decoders, the editors' loaders and the
// next upload's encoders take every one of them without a crash or an out-of-range access.

#include "codec_fixture.h"

#include "settings/opts.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"
#include "transfer/settings_codec.h"

#include <random>

namespace {

std::vector<std::uint16_t> randomBlock(std::mt19937& rng, std::size_t regs) {
    std::vector<std::uint16_t> r(regs);
    const int style = std::uniform_int_distribution<int>(0, 3)(rng);
    for (auto& x : r) {
        switch (style) {
            case 0: x = static_cast<std::uint16_t>(rng()); break;      // anything
            case 1: x = 0xFFFF; break;                                 // all ones
            case 2: x = static_cast<std::uint16_t>(rng() % 4); break;  // small values
            default: x = static_cast<std::uint16_t>(rng() % 2 ? 0 : rng()); break;
        }
    }
    return r;
}

TEST_F(CodecTest, ArbitraryProgramBlocks) {
    std::mt19937 rng(1919);
    for (int round = 0; round < 3000; ++round) {
        const auto regs = randomBlock(rng, transfer_PROG_BLOCK_REGS);
        auto& prog = progs_Programs[static_cast<std::size_t>(round % 64)];
        prog.valuesArray = transfer_DecodeProgramBlock(regs);
        ASSERT_EQ(prog.valuesArray.size(), 55u);

        // The editor shows it in every unit (a value it cannot show gets its default and a box).
        progs_TorqueLimitInd = round % 5;
        prog.LoadAllValues();
        for (int unit = 0; unit < 4; ++unit) ASSERT_EQ(progs_DisplayValues(prog.valuesArray, unit).size(), 55u);

        // The next upload sends it again, or names what it cannot send; once decoded, a value
        // that goes out comes back the same.
        const auto block = transfer_EncodeProgramBlock(prog.valuesArray, prog.progNumber);
        if (block.ok()) {
            EXPECT_EQ(transfer_DecodeProgramBlock(block.registers), prog.valuesArray) << "round " << round;
        } else {
            EXPECT_TRUE(block.registers.empty());
            for (const auto& p : block.problems) EXPECT_EQ(p.parameter, "Running Torque (RT)") << p.text();
        }
    }
    progs_TorqueLimitInd = 0;
    for (std::size_t n : {0u, 1u, 98u, 100u, 200u}) {
        EXPECT_THROW(transfer_DecodeProgramBlock(std::vector<std::uint16_t>(n, 0)), std::invalid_argument) << n;
    }
}

TEST_F(CodecTest, ArbitrarySequenceBlocks) {
    std::mt19937 rng(2020);
    for (int round = 0; round < 3000; ++round) {
        const auto regs = randomBlock(rng, transfer_SEQ_BLOCK_REGS);
        auto& seq = seqs_Sequences[static_cast<std::size_t>(round % 8)];
        transfer_DecodeSequenceBlock(regs, seq);

        // The editor's conversions show every value, and a field left as shown keeps it.
        EXPECT_EQ(seqs_StoreBarcode(seq.seqBarCode, seq.seqBarCode), seq.seqBarCode);
        EXPECT_EQ(seqs_StoreBarcode(seqs_BarcodeText(seq.seqBarCode), seq.seqBarCode), seq.seqBarCode);
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_EQ(seqs_StoreProgram(seqs_ProgramText(seq.prgSeqs[k]), seq.prgSeqs[k]), seq.prgSeqs[k]);
            EXPECT_EQ(seqs_StoreMode(seqs_ModeText(seq.prgSeqsLinks[k]), seq.prgSeqsLinks[k]), seq.prgSeqsLinks[k]);
            EXPECT_EQ(seqs_StoreTime(seqs_TimeText(seq.prgSeqsLinkTime[k]), seq.prgSeqsLinkTime[k]),
                      seq.prgSeqsLinkTime[k]);
        }

        // Every decoded value fits its byte again; only times below 3 change.
        const auto block = transfer_EncodeSequenceBlock(seq, round % 8);
        ASSERT_TRUE(block.ok()) << transfer_ProblemsText(block.problems);
        auto expected = regs;
        for (std::size_t r = 24; r < 32; ++r) {
            const auto hi = std::max(expected[r] >> 8, 3), lo = std::max(expected[r] & 0xFF, 3);
            expected[r] = static_cast<std::uint16_t>((hi << 8) | lo);
        }
        EXPECT_EQ(block.registers, expected) << "round " << round;
    }
}

TEST_F(CodecTest, ArbitrarySettingsBlocks) {
    std::mt19937 rng(2121);
    opts_OptsData store;
    for (int round = 0; round < 3000; ++round) {
        const auto regs = randomBlock(rng, transfer_OPTS_BLOCK_REGS);
        transfer_DecodeSettingsBlock(regs, store.arrayValue);

        // The editor shows every slot; saving what it showed changes nothing.
        const auto texts = opts_loadTexts(optsdict_Dictionaries, store.arrayValue);
        ASSERT_EQ(texts.size(), optsdict_Dictionaries.size());
        auto saved = store.arrayValue;
        ASSERT_EQ(opts_saveTexts(optsdict_Dictionaries, texts, texts, saved), opts_SaveValueOk);
        EXPECT_EQ(saved, store.arrayValue);
        (void)store.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode();

        // Every decoded value fits its register again.
        const auto enc = transfer_EncodeSettings(store.arrayValue);
        ASSERT_TRUE(enc.ok()) << transfer_ProblemsText(enc.problems);
        EXPECT_EQ(enc.requests.unitModes.registers, std::vector<std::uint16_t>(regs.begin() + 13, regs.end()));
        EXPECT_EQ(enc.requests.selected.registers.at(0), regs[enc.requests.selected.address == 7243 ? 11 : 12]);
    }
}

}  // namespace
