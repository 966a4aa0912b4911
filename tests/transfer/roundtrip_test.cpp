// decode(encode(x)) gives x back on the defaults and on randomised stores, except for what the
// transfer is known to lose (listed with each comparison below).

#include "codec_fixture.h"

#include "settings/opts.h"
#include "settings/optsdict.h"
#include "transfer/settings_codec.h"
#include "values/stored_value.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

namespace {

double asDouble(const values::Value& v) {
    if (const auto* n = std::get_if<long long>(&v)) return static_cast<double>(*n);
    return std::get<double>(v);
}

std::string withFill(const values::Value& v, std::size_t width) {
    std::string s = std::get<std::string>(v);
    std::size_t chars = 0;
    for (char c : s) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return s + std::string(width - chars, '\0');
}

// What comes back for each parameter, by kind:
//  - torques: whole cNm x 10000, the nearest to what was stored;
//  - other Float: register x multiplier, showing the same with the record's decimals;
//  - on/off flags: 0 or 1;
//  - texts: NUL-filled to their width;
//  - the running-torque window pair that the mode does not use: 0 and 900 (angles) or
//    0.0 and 2.0 (times);
//  - everything else exactly.
void expectTransferred(const std::vector<values::Value>& x, const std::vector<values::Value>& y,
                       const std::string& what) {
    ASSERT_EQ(y.size(), x.size()) << what;
    const long long mode = std::get<long long>(x[48]);
    const bool timeWindow = mode <= 2 || mode == 5 || mode == 6;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const guiElementDict& r = *progsdict_Dictionaries[i];
        const std::string c = r.wdgContent.value_or("");
        const std::string at = what + ", record " + std::to_string(i) + " " + r.labelTxt.value_or("");
        if (i >= 49 && i <= 52) {
            const bool used = (i <= 50) == timeWindow;
            if (!used) {
                const values::Value fixed[] = {0.0, 2.0, 0LL, 900LL};
                EXPECT_EQ(y[i], fixed[i - 49]) << at;
                continue;
            }
        }
        if (progsdict_IsValATorque(static_cast<long long>(i))) {
            ASSERT_TRUE(std::holds_alternative<long long>(y[i])) << at;
            EXPECT_LE(std::fabs(asDouble(y[i]) - asDouble(x[i])), 0.5) << at;
        } else if (c == "Float") {
            ASSERT_TRUE(std::holds_alternative<double>(y[i])) << at;
            const int d = static_cast<int>(r.decVals.value_or(1));
            EXPECT_EQ(values::roundToText(asDouble(y[i]), d), values::roundToText(asDouble(x[i]), d)) << at;
        } else if (r.bit) {
            EXPECT_EQ(y[i], values::Value(asDouble(x[i]) != 0 ? 1LL : 0LL)) << at;
        } else if (c == "Text") {
            const auto width = static_cast<std::size_t>(gui::toDouble(*r.maxVal));
            EXPECT_EQ(y[i], values::Value(withFill(x[i], width))) << at;
        } else {
            EXPECT_EQ(y[i], x[i]) << at;
        }
    }
}

std::vector<values::Value> roundTrip(const std::vector<values::Value>& x, int number) {
    const auto block = transfer_EncodeProgramBlock(x, number);
    EXPECT_TRUE(block.ok()) << transfer_ProblemsText(block.problems);
    if (!block.ok()) return x;
    const auto y = transfer_DecodeProgramBlock(block.registers);
    // Whatever the first trip lost, a second one changes nothing.
    const auto again = transfer_EncodeProgramBlock(y, number);
    EXPECT_TRUE(again.ok()) << transfer_ProblemsText(again.problems);
    if (again.ok()) {
        EXPECT_EQ(transfer_DecodeProgramBlock(again.registers), y);
    }
    return y;
}

TEST_F(CodecTest, DefaultProgramsComeBack) {
    for (int n = 1; n <= progs_ProgramsNum; ++n) {
        const auto x = defaults(n);
        expectTransferred(x, roundTrip(x, n), "program " + std::to_string(n));
    }
    // The default values themselves, spelled out for the kinds that change.
    const auto y = roundTrip(defaults(1), 1);
    EXPECT_EQ(y[0], values::Value(5000LL));                // was 5000.0
    EXPECT_EQ(y[25], values::Value(0.30000000000000004));  // ramp register 3 x 0.1
    EXPECT_EQ(y[46], values::Value(std::string("Program 1") + std::string(21, '\0')));
    EXPECT_EQ(y[11], values::Value(2LL));
    EXPECT_EQ(y[23], values::Value(1LL));
}

// A random program as the editor or a download could leave it, options past their lists included.
std::vector<values::Value> randomProgram(std::mt19937& rng) {
    const auto pick = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); };
    const char* alphabet[] = {"A", "z", "0", " ", "-", "_", "\xC3\xA9", "\xC3\xBF", "\xC2\xA0", "~"};
    std::vector<values::Value> v;
    for (std::size_t i = 0; i < progsdict_Dictionaries.size(); ++i) {
        const guiElementDict& r = *progsdict_Dictionaries[i];
        const std::string c = r.wdgContent.value_or("");
        if (progsdict_IsValATorque(static_cast<long long>(i))) {
            // 0..170 cNm typed with 2 decimals in one of the four units
            const int unit = static_cast<int>(pick(0, 3));
            const double typed = static_cast<double>(pick(0, 17000)) / 100.0;
            v.emplace_back(utility_conversion_FromTo(typed, unit, UTILITY_UNIT_CNM) * 10000.0);
        } else if (c == "Float") {
            const int d = static_cast<int>(r.decVals.value_or(1));
            const double scale = std::pow(10.0, d);
            v.emplace_back(values::roundTo(static_cast<double>(pick(0, d == 3 ? 1500 : 2000)) / scale, d));
        } else if (c == "Int") {
            v.emplace_back(pick(0, r.span.value_or(1) >= 2 ? 0xFFFFFFFFLL : 0xFFFFLL));
        } else if (r.bit) {
            v.emplace_back(pick(0, 1));
        } else if (c == "Values") {
            const auto n = static_cast<long long>(r.opts->size());
            v.emplace_back(i == 48 ? pick(0, n - 1) : pick(0, n + 5));
        } else {
            const auto width = static_cast<long long>(gui::toDouble(*r.maxVal));
            std::string s;
            for (long long k = pick(0, width); k > 0; --k) s += alphabet[pick(0, 9)];
            v.emplace_back(s);
        }
    }
    return v;
}

TEST_F(CodecTest, RandomProgramsComeBack) {
    std::mt19937 rng(19);
    for (int round = 0; round < 500; ++round) {
        const auto x = randomProgram(rng);
        expectTransferred(x, roundTrip(x, 1 + round % 64), "round " + std::to_string(round));
        if (HasFailure()) break;
    }
}

// What comes back for a sequence decoded over a default one: the bar code NUL-filled to 16; a
// step that was off sends program 0; a step is enabled when its program is not 0, otherwise it
// keeps the flag the target had; a time below 3 comes back as 3.
seqs_SingleSequence expectedSequence(const seqs_SingleSequence& x) {
    const seqs_SingleSequence target;
    seqs_SingleSequence e = x;
    e.seqBarCode = withFill(x.seqBarCode, 16);
    for (std::size_t k = 0; k < 16; ++k) {
        e.prgSeqs[k] = x.enable[k] ? x.prgSeqs[k] : 0;
        e.enable[k] = e.prgSeqs[k] != 0 || target.enable[k];
        e.prgSeqsLinkTime[k] = std::max<long long>(x.prgSeqsLinkTime[k], 3);
    }
    return e;
}

seqs_SingleSequence sequenceRoundTrip(const seqs_SingleSequence& x, int s) {
    const auto block = transfer_EncodeSequenceBlock(x, s);
    EXPECT_TRUE(block.ok()) << transfer_ProblemsText(block.problems);
    seqs_SingleSequence y;
    if (block.ok()) transfer_DecodeSequenceBlock(block.registers, y);
    return y;
}

TEST_F(CodecTest, SequencesComeBack) {
    for (int s = 0; s < seqs_SeqsNum; ++s) {
        const seqs_SingleSequence x;
        EXPECT_EQ(sequenceRoundTrip(x, s), expectedSequence(x));
    }
    std::mt19937 rng(20);
    const auto pick = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); };
    const char* alphabet[] = {"A", "9", " ", "/", "\xC3\x9F", "\xC3\xB8"};
    for (int round = 0; round < 500; ++round) {
        seqs_SingleSequence x;
        for (long long k = pick(0, 16); k > 0; --k) x.seqBarCode += alphabet[pick(0, 5)];
        for (std::size_t k = 0; k < 16; ++k) {
            x.enable[k] = pick(0, 1) == 1;
            x.prgSeqs[k] = pick(0, 255);
            x.prgSeqsLinks[k] = pick(0, 255);
            x.prgSeqsLinkTime[k] = pick(0, 255);
        }
        ASSERT_EQ(sequenceRoundTrip(x, round % 8), expectedSequence(x)) << "round " << round;
    }
}

// The controller's registers 7232..7247 after the three requests of an upload.
std::vector<std::uint16_t> afterUpload(std::vector<std::uint16_t> image, const transfer_SettingsRequests& rq) {
    for (const auto* w : {&rq.unitModes, &rq.selected, &rq.main}) {
        for (std::size_t k = 0; k < w->registers.size(); ++k) {
            image.at(static_cast<std::size_t>(w->address - transfer_OPTS_BLOCK_ADDR) + k) = w->registers[k];
        }
    }
    return image;
}

// What comes back of the settings: slot 0 is the controller's word (never written); Time Mode
// is 0; of the selected sequence and program only the one the screw mode sends is written, the
// other is the controller's; slots 11..15 are not transferred and keep their values.
void expectSettingsTransferred(const std::vector<values::Value>& x, const std::vector<std::uint16_t>& image,
                               const std::string& what) {
    const auto enc = transfer_EncodeSettings(x);
    ASSERT_TRUE(enc.ok()) << what << ": " << transfer_ProblemsText(enc.problems);
    std::vector<values::Value> y = x;
    transfer_DecodeSettingsBlock(afterUpload(image, enc.requests), y);

    std::vector<values::Value> e = x;
    e[0] = static_cast<long long>(image[0]);
    e[opts_slotOf(*optsdict_TimerModeDict)] = 0LL;
    if (x[opts_slotOf(*optsdict_ScrewModeDict)] == values::Value(OPTSDICT_SCREWMODE_SEQ_INTVAL)) {
        e[opts_slotOf(*optsdict_NrPrgDict)] = static_cast<long long>(image[12]);
    } else {
        e[opts_slotOf(*optsdict_NrSeqDict)] = static_cast<long long>(image[11]) - 1;
    }
    EXPECT_EQ(y, e) << what;
}

TEST_F(CodecTest, SettingsComeBack) {
    const std::vector<std::uint16_t> image = {8, 1, 1, 1234, 1, 2, 2, 2, 2, 2, 2, 5, 17, 3, 1, 1};
    expectSettingsTransferred(opts_OptsData().arrayValue, image, "defaults");

    std::mt19937 rng(21);
    const auto pick = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); };
    for (int round = 0; round < 500; ++round) {
        std::vector<values::Value> x = opts_OptsData().arrayValue;
        for (const auto& rec : optsdict_Dictionaries) {
            const std::size_t s = opts_slotOf(*rec);
            if (s >= 11 && s <= 15) continue;
            const long long n = rec->opts ? static_cast<long long>(rec->opts->size()) : 0;
            x[s] = rec->opts ? pick(0, n + 2) : pick(0, 65535);
        }
        x[opts_slotOf(*optsdict_NrSeqDict)] = pick(-1, 9);
        x[opts_slotOf(*optsdict_ScrewModeDict)] = pick(0, 2);
        std::vector<std::uint16_t> img(16);
        for (auto& r : img) r = static_cast<std::uint16_t>(pick(0, 65535));
        expectSettingsTransferred(x, img, "round " + std::to_string(round));
        if (HasFailure()) break;
    }
}

}  // namespace
