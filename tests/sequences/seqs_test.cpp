// The sequence table, its conversions and the field records, without a display.
#include "gui/keyboard_kinds.h"
#include "gui/palette.h"
#include "sequences/seqs.h"
#include "sequences/seqsdict.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

// A default table holds 8 sequences. In each one, only step 1 is enabled, with program 1, link 0
// and link time 3 tenths, which is shown as "0.3".
TEST(SeqsTable, FreshTableHoldsTheDefaults) {
    const seqs_SeqArray fresh = seqs_SeqsData().seqArray;
    ASSERT_EQ(fresh.size(), 8u);
    for (const auto& s : fresh) {
        EXPECT_EQ(s.seqBarCode, "");
        for (int k = 0; k < seqs_StepsNum; ++k) {
            EXPECT_EQ(s.enable[k], k == 0);
            EXPECT_EQ(s.prgSeqs[k], k == 0 ? 1 : 0);
            EXPECT_EQ(s.prgSeqsLinks[k], 0);
            EXPECT_EQ(s.prgSeqsLinkTime[k], 3);
        }
    }
    EXPECT_EQ(seqs_CurrSeqInd, 0);
}

// Changing sequence 2 of a copied table leaves the other seven equal to a default
// seqs_SingleSequence, so the sequences share no state.
TEST(SeqsTable, SequencesAreSeparateObjects) {
    seqs_SeqArray table = seqs_SeqsData().seqArray;
    table[2].prgSeqs[5] = 12;
    table[2].enable[2] = true;  // a pattern the editor does not make: kept as given
    table[2].seqBarCode = "C-CODE";
    for (std::size_t s = 0; s < table.size(); ++s) {
        if (s == 2) continue;
        EXPECT_EQ(table[s], seqs_SingleSequence()) << "sequence " << s;
    }
    EXPECT_EQ(table[2].prgSeqs[5], 12);
    EXPECT_TRUE(table[2].enable[2]);
    EXPECT_FALSE(table[2].enable[1]);
}

// Every stored time, shown and read back unchanged, keeps its value; a time within the editor's
// range also converts back from its text alone.
TEST(SeqsConversions, EveryStoredTimeRoundTrips) {
    // Each stored value from 0 to 65535, given back with its own text, is kept. For example, 200
    // shows as "20.0", and seqs_StoreTime("20.0", 200) returns 200 even though that text alone
    // would clamp to 100.
    for (long long stored = 0; stored <= 65535; ++stored) {
        const std::string text = seqs_TimeText(stored);
        ASSERT_EQ(seqs_StoreTime(text, stored), stored) << text;
        // Within the range, the text alone converts back: 23 becomes "2.3" and then 23 again.
        if (stored >= seqs_TIME_MIN && stored <= seqs_TIME_MAX) {
            ASSERT_EQ(seqs_TimeFromText(text), stored) << text;
        }
    }
    EXPECT_EQ(seqs_TimeText(3), "0.3");
    EXPECT_EQ(seqs_TimeText(11), "1.1");
    EXPECT_EQ(seqs_TimeText(100), "10.0");
}

TEST(SeqsConversions, TimeTextToTenths) {
    struct Case {
        const char* text;
        std::optional<long long> tenths;
    };
    // Times become tenths by cutting, not rounding, and are then clamped to 3..100. "1.29" gives
    // 12; "0.29" gives 2, raised to 3; "50" gives 500, lowered to 100. Blanks around the number
    // and exponent notation are accepted. Hex, inf, an overflowing exponent and empty text give no
    // value.
    const Case cases[] = {
        {"2.3", 23},
        {"0.3", 3},
        {"10.0", 100},
        {"10", 100},
        {"1.25", 12},  // cut, not rounded
        {"1.29", 12},
        {"50", 100},
        {"0.29", 3},
        {"0", 3},
        {"-4", 3},
        {" 2.3 ", 23},
        {"1e0", 10},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seqs_TimeFromText(c.text), c.tenths) << '"' << c.text << '"';
    }
}

TEST(SeqsConversions, ProgramTextToNumber) {
    struct Case {
        const char* text;
        std::optional<long long> number;
    };
    // Empty text means program 0, and leading zeros are read as decimal ("07" gives 7). Values are
    // clamped to 0..64. A fraction, hex, or a number too large to hold gives no value.
    const Case cases[] = {
        {"7", 7},
        {"07", 7},
        {" 12 ", 12},
        {"", 0},
        {"0", 0},
        {"64", 64},
        {"99", 64},
        {"-3", 0},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"0x10", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seqs_ProgramFromText(c.text), c.number) << '"' << c.text << '"';
    }
}

// A value from the controller outside the editor's limits survives being shown and stored
// back; a change converts within the limits; text that does not convert keeps the table's value.
TEST(SeqsConversions, StoringKeepsUnchangedValuesAndClampsChanges) {
    // When the text equals the stored value's own text, the stored 99 is kept. Changed text
    // converts and clamps, so "98" gives 64. Text that does not convert keeps the stored value,
    // while empty text stores 0.
    EXPECT_EQ(seqs_StoreProgram("99", 99), 99);
    EXPECT_EQ(seqs_StoreProgram("98", 99), 64);
    EXPECT_EQ(seqs_StoreProgram("abc", 12), 12);
    EXPECT_EQ(seqs_StoreProgram("", 12), 0);
    // "20.0" is the text of 200, so 200 is kept; "19.0" is a change and clamps to 100. Empty or
    // unconvertible time text keeps 23, unlike an empty program.
    EXPECT_EQ(seqs_StoreTime("20.0", 200), 200);
    EXPECT_EQ(seqs_StoreTime("19.0", 200), 100);
    EXPECT_EQ(seqs_StoreTime("0.0", 0), 0);
    EXPECT_EQ(seqs_StoreTime("", 23), 23);
    EXPECT_EQ(seqs_StoreTime("x", 23), 23);

    // Modes 0, 1 and 2 have names; any other number is shown as its digits.
    EXPECT_EQ(seqs_ModeText(0), "Time");
    EXPECT_EQ(seqs_ModeText(1), "Ok");
    EXPECT_EQ(seqs_ModeText(2), "Auto");
    EXPECT_EQ(seqs_ModeText(5), "5");
    EXPECT_EQ(seqs_ModeText(-1), "-1");
    // A name stores its index, so "Auto" gives 2 whatever was stored before. A number's own text
    // keeps it, and unknown text keeps the stored mode.
    EXPECT_EQ(seqs_StoreMode("Ok", 0), 1);
    EXPECT_EQ(seqs_StoreMode("5", 5), 5);
    EXPECT_EQ(seqs_StoreMode("Auto", 5), 2);
    EXPECT_EQ(seqs_StoreMode("nonsense", 1), 1);
}

// Cuts to 16 characters: 20 ASCII letters keep their first 16.
TEST(SeqsConversions, BarcodeKeepsSixteenCharacters) {
    EXPECT_EQ(seqs_BarcodeFromText("0123456789ABCDEFGHIJ"), "0123456789ABCDEF");
    EXPECT_EQ(seqs_BarcodeFromText("short"), "short");
    // Characters, not bytes: sixteen two-byte letters stay whole.
    const std::string wide = "ääääääääääääääääää";  // 18 characters
    // The count is in UTF-8 characters, so 18 two-byte 'ä' become 16 'ä', which is 32 bytes.
    EXPECT_EQ(seqs_BarcodeFromText(wide),
              "ää"
              "ää"
              "ää"
              "ää"
              "ää"
              "ää"
              "ää"
              "ää");
    // The string is built with an explicit length of 5, so the NUL is part of the bar code and is
    // kept.
    const std::string withNul("AB\0CD", 5);
    EXPECT_EQ(seqs_BarcodeFromText(withNul), withNul);
    // NUL padding from the controller is not shown, and a field left as shown keeps it.
    const std::string padded = std::string("XY ") + std::string(13, '\0');
    // Trailing NULs and the trailing blank are dropped from the shown text. Storing that same text
    // gives back the padded bytes, while changed text is stored as typed.
    EXPECT_EQ(seqs_BarcodeText(padded), "XY");
    EXPECT_EQ(seqs_StoreBarcode("XY", padded), padded);
    EXPECT_EQ(seqs_StoreBarcode("XYZ", padded), "XYZ");
    EXPECT_EQ(seqs_BarcodeText(withNul), withNul);  // a NUL inside is part of the bar code
    const std::string stored(20, 'x');              // stored by someone else: left alone unless changed
    EXPECT_EQ(seqs_StoreBarcode(stored, stored), stored);
    // Only a changed value is cut to 16 characters.
    EXPECT_EQ(seqs_StoreBarcode(stored + "y", stored), std::string(16, 'x'));
}

TEST(SeqsDict, InitModuleCompletesTheRecordsEveryTime) {
    std::set<gui::ValueVarPtr> earlierVars;  // kept alive, so no address is reused
    // Three builds in a row; each must produce complete records with update variables that are
    // new, not ones from any earlier build.
    for (int build = 0; build < 3; ++build) {
        SCOPED_TRACE(build);
        seqsdict_InitModule();
        ASSERT_EQ(seqsdict_PrgDictionaries.size(), 16u);
        ASSERT_EQ(seqsdict_TrDictionaries.size(), 16u);
        ASSERT_EQ(seqsdict_TimeDictionaries.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i) {
            const auto n = std::to_string(i + 1);
            const guiElementDict& prg = *seqsdict_PrgDictionaries[i];
            const guiElementDict& tr = *seqsdict_TrDictionaries[i];
            const guiElementDict& time = *seqsdict_TimeDictionaries[i];
            // The seqsdict_ lists and the seqs*Dict_Dictionaries lists hold the same record
            // pointers.
            EXPECT_EQ(seqsdict_PrgDictionaries[i], seqsPrgsDict_Dictionaries[i]);
            EXPECT_EQ(seqsdict_TrDictionaries[i], seqsTrsDict_Dictionaries[i]);
            EXPECT_EQ(seqsdict_TimeDictionaries[i], seqsTimeDict_Dictionaries[i]);
            // Labels count from 1 while indices count from 0; the link label has two blanks before
            // its number.
            EXPECT_EQ(prg.labelTxt, "Prog " + n);
            EXPECT_EQ(tr.labelTxt, "Link  " + n);
            EXPECT_EQ(time.labelTxt, "NrPrg");
            EXPECT_EQ(prg.index, static_cast<long long>(i));
            EXPECT_EQ(tr.index, static_cast<long long>(i));
            EXPECT_EQ(time.index, static_cast<long long>(i));
            EXPECT_EQ(gui::compare(*prg.minVal, gui::Number{0LL}), 0);
            EXPECT_EQ(gui::compare(*prg.maxVal, gui::Number{64LL}), 0);
            EXPECT_EQ(prg.withKeyboard, keyboard_NUMPAD);
            EXPECT_EQ(time.withKeyboard, keyboard_NUMPAD);
            EXPECT_FALSE(tr.withKeyboard.has_value());
            EXPECT_EQ(prg.colSpanWdg, 2);
            EXPECT_EQ(prg.widthWdg, 8);
            EXPECT_EQ(tr.widthWdg, 8);
            EXPECT_EQ(time.widthWdg, 5);
            EXPECT_EQ(*tr.opts, (gui::OptionList{"Time", "Ok", "Auto"}));
            // The time field runs from 0.3 to 10.0 with one decimal place and multiplier 10,
            // matching the stored tenths: 0.3 × 10 = 3.
            EXPECT_EQ(gui::compare(*time.minVal, gui::Number{0.3}), 0);
            EXPECT_EQ(gui::compare(*time.maxVal, gui::Number{10.0}), 0);
            EXPECT_EQ(time.decVals, 1);
            EXPECT_EQ(gui::toDouble(*time.multiplier), 10.0);
            for (const guiElementDict* r : {&prg, &tr, &time}) {
                ASSERT_TRUE(r->updateVar);
                EXPECT_EQ(earlierVars.count(r->updateVar), 0u) << "a variable of an earlier build";
            }
        }
        // This build's variables are added only after its checks, so each later build is compared
        // with all earlier ones.
        for (const auto* list : {&seqsdict_PrgDictionaries, &seqsdict_TrDictionaries, &seqsdict_TimeDictionaries}) {
            for (const auto& r : *list) earlierVars.insert(r->updateVar);
        }
        // Each record has an option list of its own.
        EXPECT_NE(seqsdict_TrDictionaries[0]->opts, seqsdict_TrDictionaries[1]->opts);
    }
}

TEST(SeqsDict, EditorRecords) {
    seqsdict_InitModule();
    // The chooser offers letters A to H, one per sequence, starting at A. The bar-code entry takes
    // text with a maximum of 16, the same limit seqs_BarcodeFromText cuts to.
    EXPECT_EQ(*seqsdict_CurrentSeqsDict->opts, (gui::OptionList{"A", "B", "C", "D", "E", "F", "G", "H"}));
    EXPECT_EQ(seqsdict_CurrentSeqsDict->default_, values::Value{std::string("A")});
    EXPECT_EQ(seqsdict_CurrentSeqsDict->wdgType, "SelectH");
    EXPECT_EQ(seqsdict_BarcodeEntryDict->wdgContent, "Text");
    EXPECT_EQ(seqsdict_BarcodeEntryDict->default_, values::Value{std::string()});
    EXPECT_EQ(gui::compare(*seqsdict_BarcodeEntryDict->maxVal, gui::Number{16LL}), 0);
    EXPECT_TRUE(seqsdict_CurrentSeqsDict->updateVar);
    EXPECT_TRUE(seqsdict_BarcodeEntryDict->updateVar);
    EXPECT_EQ(seqsdict_ChooseSeqDict->labelTxt, "Choose Sequence");
    EXPECT_EQ(seqsdict_BarcodeSeqDict->labelTxt, "Enter Barcode");
    // The chooser's title record is only a label, so it has no variable.
    EXPECT_TRUE(*seqsdict_ChooseSeqDict->onlyLabel);
    EXPECT_FALSE(seqsdict_ChooseSeqDict->updateVar);

    // Letters A to H map to indices 0 to 7; a letter past H, a lower-case letter or empty text
    // gives no index.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(seqsdict_SeqIndexFromLetter(std::string(1, static_cast<char>('A' + i))), i);
    }
    EXPECT_EQ(seqsdict_SeqIndexFromLetter("I"), std::nullopt);
    EXPECT_EQ(seqsdict_SeqIndexFromLetter("a"), std::nullopt);
    EXPECT_EQ(seqsdict_SeqIndexFromLetter(""), std::nullopt);
}

}  // namespace
