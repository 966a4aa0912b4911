// The sequence block: packing, the bar code, disabled steps, times, values that do not fit a
// byte, and the decoder.

#include "codec_fixture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAreArray;
using R = std::vector<std::uint16_t>;

// The default sequence, encoded at index 0, fills 32 registers. There are eight each for the bar
// code, the step programs, the transition modes and the step times, with two bytes per register
// and the odd-numbered step in the high byte.
TEST_F(CodecTest, DefaultSequenceBlock) {
    const auto block = transfer_EncodeSequenceBlock(seqs_SingleSequence(), 0);
    ASSERT_TRUE(block.ok());
    // Everything not set below stays zero: the empty bar code, every other step's program and
    // every transition mode.
    R expected(32, 0);
    expected[8] = 1 << 8;                                        // step 1: program 1, step 2: off
    for (std::size_t r = 24; r < 32; ++r) expected[r] = 0x0303;  // every time 0.3 s
    EXPECT_THAT(block.registers, ElementsAreArray(expected));
}

// Each case edits a default sequence and checks one register of the block encoded at index 2.
TEST_F(CodecTest, SequenceBlockCases) {
    struct Case {
        const char* name;
        void (*edit)(seqs_SingleSequence&);
        std::size_t reg;
        std::uint16_t value;
    };
    // The bar code packs two characters per register, first in the high byte, zero-filled to 16. A
    // two-byte UTF-8 character packs as its one-byte code. A step that is off sends program 0
    // whatever it holds. Modes and times go out as stored, except a time of 0, which is sent as 3.
    // In the last case step 15 keeps that default 3 beside step 16's 150.
    const Case cases[] = {
        {"bar code of 5 characters", [](seqs_SingleSequence& s) { s.seqBarCode = "SEQ-A"; }, 0, ('S' << 8) | 'E'},
        {"its fifth character", [](seqs_SingleSequence& s) { s.seqBarCode = "SEQ-A"; }, 2, 'A' << 8},
        {"zero-filled after it", [](seqs_SingleSequence& s) { s.seqBarCode = "SEQ-A"; }, 3, 0},
        {"Latin-1 character as its code", [](seqs_SingleSequence& s) { s.seqBarCode = "\xC3\xA9"; }, 0, 0xE9 << 8},
        {"step 2 enabled with program 12", [](seqs_SingleSequence& s) { s.enable[1] = true, s.prgSeqs[1] = 12; }, 8,
         (1 << 8) | 12},
        {"step 2 holding 12 but off", [](seqs_SingleSequence& s) { s.prgSeqs[1] = 12; }, 8, 1 << 8},
        {"steps 15 and 16",
         [](seqs_SingleSequence& s) { s.enable[14] = s.enable[15] = true, s.prgSeqs[14] = 63, s.prgSeqs[15] = 64; }, 15,
         (63 << 8) | 64},
        {"transition modes",
         [](seqs_SingleSequence& s) { s.prgSeqsLinks[0] = seqs_TR_OK, s.prgSeqsLinks[1] = seqs_TR_AUTO; }, 16,
         (1 << 8) | 2},
        {"mode past its list, as read", [](seqs_SingleSequence& s) { s.prgSeqsLinks[0] = 9; }, 16, 9 << 8},
        {"time 0 goes out as 3", [](seqs_SingleSequence& s) { s.prgSeqsLinkTime[0] = 0; }, 24, 0x0303},
        {"times 10.0 s and 2.5 s",
         [](seqs_SingleSequence& s) { s.prgSeqsLinkTime[0] = 100, s.prgSeqsLinkTime[1] = 25; }, 24, (100 << 8) | 25},
        {"time 15.0 s from the controller, as read", [](seqs_SingleSequence& s) { s.prgSeqsLinkTime[15] = 150; }, 31,
         (3 << 8) | 150},
    };
    for (const auto& c : cases) {
        seqs_SingleSequence s;
        c.edit(s);
        const auto block = transfer_EncodeSequenceBlock(s, 2);
        // ASSERT stops at the first case that fails to encode, naming it and its problems.
        ASSERT_TRUE(block.ok()) << c.name << ": " << transfer_ProblemsText(block.problems);
        EXPECT_EQ(block.registers.at(c.reg), c.value) << c.name;
    }
}

// Any value that does not fit makes the block return no registers and one problem per value. The
// whole list is compared, so the texts and their order both matter; index 2 is named Sequence C.
TEST_F(CodecTest, SequenceValuesThatCannotBeSentAreReported) {
    struct Case {
        const char* name;
        void (*edit)(seqs_SingleSequence&);
        std::vector<std::string> problems;
    };
    // The 20-character code is over the 16 that eight registers hold. The second character,
    // U+20AC, is past 0xFF. The values -1 and 256 both fall outside 0 to 255.
    const Case cases[] = {
        {"bar code of 20",
         [](seqs_SingleSequence& s) { s.seqBarCode = "01234567890123456789"; },
         {"Sequence C, Barcode: has 20 characters, at most 16 fit"}},
        {"bar code beyond a byte",
         [](seqs_SingleSequence& s) { s.seqBarCode = "A\xE2\x82\xAC"; },
         {"Sequence C, Barcode: character 2 (U+20AC) does not fit in a byte"}},
        {"program 300 on an enabled step",
         [](seqs_SingleSequence& s) { s.prgSeqs[0] = 300; },
         {"Sequence C, Step 1 program: 300 does not fit in a byte"}},
        {"mode and time beyond a byte",
         [](seqs_SingleSequence& s) { s.prgSeqsLinks[3] = -1, s.prgSeqsLinkTime[4] = 256; },
         {"Sequence C, Step 4 transition: -1 does not fit in a byte",
          "Sequence C, Step 5 time: 256 does not fit in a byte"}},
    };
    for (const auto& c : cases) {
        seqs_SingleSequence s;
        c.edit(s);
        const auto block = transfer_EncodeSequenceBlock(s, 2);
        EXPECT_TRUE(block.registers.empty()) << c.name;
        std::vector<std::string> got;
        for (const auto& p : block.problems) got.push_back(p.text());
        EXPECT_EQ(got, c.problems) << c.name;
    }
    // A disabled step's program is not sent, so it needs no room.
    seqs_SingleSequence s;
    s.prgSeqs[5] = 300;
    EXPECT_TRUE(transfer_EncodeSequenceBlock(s, 0).ok());
}

// Decoding takes programs, modes and times byte for byte as read, with no mapping back, so a time
// of 0 stays 0. The bar code keeps all 16 bytes, NULs included.
TEST_F(CodecTest, SequenceDecoding) {
    R r(32, 0);
    r[0] = ('A' << 8) | 'B';
    r[8] = 5 << 8;           // step 1: program 5, the others 0
    r[9] = (0 << 8) | 7;     // step 4: program 7
    r[16] = (2 << 8) | 200;  // modes as read
    r[24] = (0 << 8) | 255;  // times as read
    seqs_SingleSequence s;
    s.enable[2] = true;  // a step with no program keeps its flag
    s.enable[4] = false;
    // A step whose program decodes nonzero is turned on. A zero program leaves the flag as it was,
    // so step 2 stays off, step 3 on and step 5 off.
    transfer_DecodeSequenceBlock(r, s);
    EXPECT_EQ(s.seqBarCode, std::string("AB") + std::string(14, '\0'));
    EXPECT_EQ(s.prgSeqs[0], 5);
    EXPECT_EQ(s.prgSeqs[3], 7);
    EXPECT_EQ(s.prgSeqs[1], 0);
    EXPECT_TRUE(s.enable[0]);
    EXPECT_FALSE(s.enable[1]);
    EXPECT_TRUE(s.enable[2]);
    EXPECT_TRUE(s.enable[3]);
    EXPECT_EQ(s.prgSeqsLinks[0], 2);
    EXPECT_EQ(s.prgSeqsLinks[1], 200);
    EXPECT_EQ(s.prgSeqsLinkTime[0], 0);
    EXPECT_EQ(s.prgSeqsLinkTime[1], 255);

    // A block of any length but 32 throws std::invalid_argument before the sequence is touched.
    const seqs_SingleSequence before = s;
    EXPECT_THROW(transfer_DecodeSequenceBlock(R(31, 0), s), std::invalid_argument);
    EXPECT_THROW(transfer_DecodeSequenceBlock(R(33, 0), s), std::invalid_argument);
    EXPECT_EQ(s, before);
}

}  // namespace
