// Load and save conversions between the general-settings array and the field texts.

#include "settings/opts.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using values::Value;

struct LoadRow {
    const guiElementDictPtr* rec;
    Value slot;
    const char* shown;
};

TEST(OptsLoad, SlotValuesShowAsTheirFieldTexts) {
    const std::vector<LoadRow> rows = {
        {&optsdict_UnnitSelDict, 2LL, "lbf.in"},
        {&optsdict_ScrewModeDict, 1LL, "Sequence"},
        {&optsdict_NrSeqDict, 0LL, "A"},
        {&optsdict_NrSeqDict, 7LL, "H"},
        {&optsdict_NrPrgDict, 1LL, "1"},
        {&optsdict_GuestPwSetDict, 65535LL, "65535"},
        {&optsdict_RemotePrgDict, 2LL, "VNKX88/DLM880"},
        // Outside the list: the number as it is, never wrapped to an end of the list.
        {&optsdict_RstModeDict, 9LL, "9"},
        {&optsdict_NrSeqDict, -1LL, "-1"},
        {&optsdict_NrSeqDict, 8LL, "8"},
        {&optsdict_BarCodeModeDict, 65535LL, "65535"},
        // Values of the wrong kind show as they are.
        {&optsdict_UnnitSelDict, 1.0, "1.0"},
        {&optsdict_ScrewModeDict, std::string("Sequence"), "Sequence"},
        {&optsdict_NrPrgDict, std::string("x"), "x"},
        // Station Name loses trailing blanks, tabs, line ends and NULs, keeps leading ones.
        {&optsdict_StationNameDict, std::string("  LINE 4 \t\r\n"), "  LINE 4"},
        {&optsdict_StationNameDict, std::string("ST\0\0", 4), "ST"},
        {&optsdict_StationNameDict, std::string(" \0 ", 3), ""},
        {&optsdict_StationNameDict, 12LL, "12"},
    };
    for (const LoadRow& r : rows) {
        SCOPED_TRACE(*(*r.rec)->labelTxt + " " + values::toText(r.slot));
        EXPECT_EQ(opts_loadText(**r.rec, r.slot), r.shown);
    }
}

std::vector<std::string> loaded(const std::vector<Value>& array) {
    return opts_loadTexts(optsdict_Dictionaries, array);
}

TEST(OptsSave, LoadThenSaveKeepsEverySlotButTrimsTheStationName) {
    opts_OptsData store;
    std::vector<Value>& a = store.arrayValue;
    a[0] = 12345LL;
    a[3] = 4321LL;
    a[8] = 9LL;  // Reset Type beyond its list, left by a download
    a[15] = std::string("BENCH 2  \n");
    a[16] = -1LL;   // Nr Sequence after a download of 0
    a[17] = 100LL;  // Nr Program beyond 64: untouched, so kept
    a[18] = 2LL;
    const std::vector<Value> before = a;
    const std::vector<std::string> texts = loaded(a);
    EXPECT_EQ(texts[7], "9");
    EXPECT_EQ(texts[15], "-1");
    EXPECT_EQ(opts_saveTexts(optsdict_Dictionaries, texts, texts, a), opts_SaveValueOk);
    std::vector<Value> expected = before;
    expected[15] = std::string("BENCH 2");
    EXPECT_EQ(a, expected);
}

TEST(OptsSave, ChangedTextsStoreAsPositionsNumbersAndText) {
    opts_OptsData store;
    std::vector<Value>& a = store.arrayValue;
    const std::vector<std::string> before = loaded(a);
    std::vector<std::string> texts = before;
    texts[0] = "French";
    texts[2] = " 0042 ";  // a whole number as the field reads it
    texts[5] = "CN5 TCP Protocol";
    texts[14] = "  NEW NAME  ";  // stored as typed
    texts[15] = "C";
    texts[16] = "12";
    texts[18] = "Sequence";
    EXPECT_EQ(opts_saveTexts(optsdict_Dictionaries, texts, before, a), opts_SaveValueOk);
    EXPECT_EQ(a[1], Value(4LL));
    EXPECT_EQ(a[3], Value(42LL));
    EXPECT_EQ(a[6], Value(1LL));  // the list position, not the controller code 2
    EXPECT_EQ(a[15], Value(std::string("  NEW NAME  ")));
    EXPECT_EQ(a[16], Value(2LL));
    EXPECT_EQ(a[17], Value(12LL));
    EXPECT_EQ(a[19], Value(1LL));
    EXPECT_EQ(a[0], Value(8LL));  // slot 0 is neither read nor written
}

TEST(OptsSave, ARawOptionValueStaysUntilTheOperatorPicksAnOption) {
    opts_OptsData store;
    std::vector<Value>& a = store.arrayValue;
    a[16] = -1LL;
    std::vector<std::string> texts = loaded(a);
    EXPECT_EQ(opts_saveTexts(optsdict_Dictionaries, texts, texts, a), opts_SaveValueOk);
    EXPECT_EQ(a[16], Value(-1LL));
    const std::vector<std::string> shown = texts;
    texts[15] = "B";
    EXPECT_EQ(opts_saveTexts(optsdict_Dictionaries, texts, shown, a), opts_SaveValueOk);
    EXPECT_EQ(a[16], Value(1LL));
}

TEST(OptsSave, AFieldThatDoesNotConvertLeavesTheWholeArrayAndIsNamed) {
    struct Bad {
        long long index;
        const char* text;
    };
    const std::vector<Bad> bad = {
        {2, ""},                   // an emptied Passcode
        {2, "12a"}, {2, "65536"},  // beyond one register
        {2, "-1"},  {2, "0x10"},
        {2, "7.0"}, {16, "0"},  // Nr Program outside 1..64
        {16, "65"}, {16, "99999999999999999999"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(std::string(b.text));
        opts_OptsData store;
        std::vector<Value>& a = store.arrayValue;
        const std::vector<std::string> before = loaded(a);
        std::vector<std::string> texts = before;
        texts[0] = "German";  // converts, but must not be stored alone
        texts[static_cast<std::size_t>(b.index)] = b.text;
        const std::vector<Value> unchanged = a;
        EXPECT_EQ(opts_saveTexts(optsdict_Dictionaries, texts, before, a), b.index);
        EXPECT_EQ(a, unchanged);
    }
    // The limits themselves convert.
    opts_OptsData store;
    const std::vector<std::string> before = loaded(store.arrayValue);
    std::vector<std::string> texts = before;
    texts[2] = "65535";
    texts[16] = "64";
    EXPECT_EQ(opts_saveTexts(optsdict_Dictionaries, texts, before, store.arrayValue), opts_SaveValueOk);
    EXPECT_EQ(store.arrayValue[3], Value(65535LL));
    EXPECT_EQ(store.arrayValue[17], Value(64LL));
}

TEST(OptsSave, ListsOfTheWrongLengthWriteNothing) {
    opts_OptsData store;
    const std::vector<Value> unchanged = store.arrayValue;
    std::vector<std::string> texts = loaded(store.arrayValue);
    std::vector<std::string> shorter(texts.begin(), texts.end() - 1);
    EXPECT_THROW(opts_saveTexts(optsdict_Dictionaries, shorter, texts, store.arrayValue), std::invalid_argument);
    std::vector<Value> shortArray(store.arrayValue.begin(), store.arrayValue.end() - 1);
    texts[0] = "German";
    EXPECT_THROW(opts_saveTexts(optsdict_Dictionaries, texts, texts, shortArray), std::invalid_argument);
    EXPECT_EQ(shortArray[1], Value(0LL));
    // A short array loads the missing fields' defaults.
    EXPECT_EQ(loaded(shortArray).back(), "Button");
    EXPECT_EQ(store.arrayValue, unchanged);
}

}  // namespace
