// The settings store: its initial array, the reset, and the consistency check with its turn-off.

#include "settings/opts.h"
#include "settings/optsdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using values::Value;

std::vector<Value> initialArray() {
    return {8LL, 0LL, 0LL, OPTSDICT_GUESTPW_DEFAULT,          0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL,
            0LL, 1LL, 1LL, std::string("QROTAN WORKSTATION"), 0LL, 1LL, 0LL, 0LL, 0LL};
}

TEST(OptsStore, NewStoreHoldsTheInitialValuesOfEverySlot) {
    opts_OptsData store;
    EXPECT_EQ(store.arrayValue, initialArray());
    // The global store starts the same way.
    EXPECT_EQ(opts_Options.arrayValue, initialArray());
    // Every record finds its slot at index + 1; the initial values agree with the record defaults
    // except Station Name (the store's own text).
    for (const auto& rec : optsdict_Dictionaries) {
        const std::size_t slot = opts_slotOf(*rec);
        EXPECT_EQ(slot, static_cast<std::size_t>(*rec->index + 1));
        if (rec == optsdict_StationNameDict) continue;
        const Value& def = *rec->default_;
        if (rec->opts) {
            EXPECT_EQ((*rec->opts)[static_cast<std::size_t>(std::get<long long>(store.arrayValue[slot]))],
                      std::get<std::string>(def))
                << *rec->labelTxt;
        } else {
            EXPECT_EQ(store.arrayValue[slot], def) << *rec->labelTxt;
        }
    }
}

TEST(OptsStore, ResetToDefaultRestoresEverySlotWithLeadingWordTen) {
    opts_OptsData store;
    for (std::size_t i = 0; i < store.arrayValue.size(); ++i) store.arrayValue[i] = 77LL;
    const Value* before = store.arrayValue.data();
    store.ResetToDefault();
    std::vector<Value> expected = initialArray();
    expected[0] = 10LL;
    EXPECT_EQ(store.arrayValue, expected);
    EXPECT_NE(store.arrayValue.data(), before);
    // The named members only seed the array.
    store.language = 5;
    store.TTM = 1;
    EXPECT_EQ(store.arrayValue, expected);
}

// Slots: P 6, S 7, B 9, W 10, M 19.
struct CheckRow {
    long long P, S, B, W, M;
    bool passes;
};

TEST(OptsStore, ConsistencyCheckTruthTable) {
    const std::vector<CheckRow> rows = {
        {0, 0, 0, 0, 0, true},                           // the initial values
        {0, 3, 3, 2, 1, true},                           // sequence by barcode, switch box On SEQ
        {0, 3, 3, 2, 0, false},                          // the same in Program mode breaks rules 1, 3 and 4
        {1, 0, 0, 0, 0, true},                           // CN5 or VNKX88/DLM880, in either numbering
        {2, 0, 0, 0, 0, true},  {1, 0, 0, 0, 1, false},  // rule 2: a remote program needs Program mode
        {1, 1, 0, 0, 0, false},                          // both selections remote: fails in either mode
        {1, 1, 0, 0, 1, false}, {3, 3, 0, 0, 0, false},
        {0, 1, 0, 0, 0, false},                         // rule 1: a remote sequence needs Sequence mode
        {0, 1, 0, 0, 1, true},  {0, 0, 1, 0, 0, true},  // On SN puts no requirement
        {0, 0, 2, 0, 0, false},                         // On PR needs Program Selection Barcode
        {3, 0, 2, 0, 0, true},  {3, 0, 2, 0, 1, false},
        {3, 0, 4, 0, 0, true},                          // On SN PR likewise
        {0, 0, 4, 0, 0, false}, {0, 3, 5, 0, 1, true},  // On SN SEQ needs Sequence Selection Barcode and Sequence mode
        {0, 0, 5, 0, 1, false}, {0, 3, 3, 0, 0, false},
        {0, 0, 0, 1, 1, true},                           // switch box On PR: no rule
        {0, 0, 0, 1, 0, true},  {0, 0, 0, 2, 0, false},  // switch box On SEQ needs Sequence mode
        {0, 0, 0, 2, 1, true},  {0, 7, 0, 0, 1, true},   // 7 is no option: it counts as not Manual
        {0, 7, 0, 0, 0, false}, {1, 7, 0, 0, 1, false},
        {0, 0, 9, 5, 0, true},  // codes without an option put no requirement
    };
    for (const CheckRow& r : rows) {
        SCOPED_TRACE(::testing::Message() << "P" << r.P << " S" << r.S << " B" << r.B << " W" << r.W << " M" << r.M);
        opts_OptsData store;
        store.arrayValue[6] = r.P;
        store.arrayValue[7] = r.S;
        store.arrayValue[9] = r.B;
        store.arrayValue[10] = r.W;
        store.arrayValue[19] = r.M;
        const std::vector<Value> before = store.arrayValue;
        EXPECT_EQ(store.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode(), r.passes);
        EXPECT_EQ(store.arrayValue, before);

        store.TurnOff_RemoteSeq_RemotePrg_VNKX_BarCodeMode();
        std::vector<Value> off = before;
        for (std::size_t slot : {6u, 7u, 9u, 10u, 19u}) off[slot] = 0LL;
        EXPECT_EQ(store.arrayValue, off);
        EXPECT_TRUE(store.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode());
    }
}

TEST(OptsStore, CheckTakesASlotThatHoldsNoNumberAsNoCode) {
    opts_OptsData store;
    store.arrayValue[7] = std::string("0");  // not the number 0: not Manual
    EXPECT_FALSE(store.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode());
    store.arrayValue[19] = 1LL;
    EXPECT_TRUE(store.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode());
    store.arrayValue.resize(8);  // a short array is read, never overrun
    EXPECT_FALSE(store.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode());
}

}  // namespace
