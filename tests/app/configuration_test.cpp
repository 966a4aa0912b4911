// The configuration owner: a download's snapshot goes into the stores in one call that refreshes
// the views once, in the unit its settings select; a snapshot that is not whole changes nothing;
// the defaults installed through it bring every store and the display unit back; the display unit
// a Unit setting selects.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/fresh_configuration.h"
#include "app/configuration.h"
#include "gui/value_var.h"
#include "programs/progs.h"
#include "sequences/seqs.h"
#include "settings/opts.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"

namespace {

namespace configuration = app::configuration;

class Configuration : public ::testing::Test {
protected:
    // Runs once for the whole suite: program data is set up with a factory that makes a
    // gui::PlainVar for each value variable it needs.
    static void SetUpTestSuite() {
        progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    }
    // Every test starts and ends on the defaults, so nothing one test installs is seen by the
    // next.
    void SetUp() override { apptest::freshConfiguration(); }
    void TearDown() override { apptest::freshConfiguration(); }

    // The stores as they are, with program 5's first value, sequence C's bar code and the Unit
    // setting changed.
    static transfer_Snapshot changed(long long unitSlot) {
        // Starting from current() keeps the snapshot whole and leaves every other slot as
        // installed, so it differs from the stores only in the three slots changed below.
        transfer_Snapshot s = configuration::current();
        // Program 5 sits at index 4, and its first value is index 0.
        s.programs.at(4).at(0) = values::Value{1234.0};
        // Sequence C sits at index 2.
        s.sequences.at(2).seqBarCode = "SEQ-C";
        // The Unit slot is found from the setting's own record rather than from a fixed index.
        s.settings.at(opts_slotOf(*optsdict_UnnitSelDict)) = values::Value{unitSlot};
        return s;
    }
};

TEST_F(Configuration, ADownloadIsInstalledInOneCallThatRefreshesTheViewsOnceInItsUnit) {
    struct Case {
        long long unitSlot;
        int unit;
    };
    // Slots 0 to 3 select their own unit. The slots 7 and -1 lie outside that range, so their case
    // expects unit 0.
    for (const Case c : {Case{2, 2}, Case{3, 3}, Case{0, 0}, Case{7, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.unitSlot);
        // The fixture resets only once per test, so each case goes back to the defaults itself.
        apptest::freshConfiguration();
        std::vector<int> refreshed;
        std::vector<values::Value> programFiveSeen;
        const transfer_Snapshot snapshot = changed(c.unitSlot);
        // The checks inside the refresh callback prove that the programs and sequences are already
        // stored when the views are refreshed.
        configuration::install(snapshot, [&](int unit) {
            refreshed.push_back(unit);
            // Everything is stored before the views are refreshed.
            programFiveSeen.push_back(progs_Programs.at(4).valuesArray.at(0));
            EXPECT_EQ(seqs_Sequences.at(2).seqBarCode, "SEQ-C");
        });
        // Exactly one refresh happens, and it is given the unit the Unit setting selects.
        EXPECT_EQ(refreshed, std::vector<int>{c.unit});
        EXPECT_EQ(configuration::displayUnit(), c.unit);
        // The torque limit index follows the display unit too.
        EXPECT_EQ(progs_TorqueLimitInd.load(), c.unit);
        EXPECT_EQ(programFiveSeen, std::vector<values::Value>{values::Value{1234.0}});
        // The settings are stored as given, so a Unit slot outside the range is kept raw even
        // though the display falls back to unit 0.
        EXPECT_EQ(opts_Options.arrayValue, snapshot.settings);
    }
}

TEST_F(Configuration, ASnapshotThatIsNotWholeChangesNothing) {
    const transfer_Snapshot before = configuration::current();
    transfer_Snapshot shortOfPrograms = changed(2);
    // Dropping the last program makes the snapshot not whole; the settings case below drops the
    // last setting the same way.
    shortOfPrograms.programs.pop_back();
    transfer_Snapshot shortOfSettings = changed(2);
    shortOfSettings.settings.pop_back();
    for (const transfer_Snapshot& bad : {shortOfPrograms, shortOfSettings}) {
        int refreshes = 0;
        // Install throws std::invalid_argument before any refresh, and every store keeps what it
        // held before the call.
        EXPECT_THROW(configuration::install(bad, [&](int) { ++refreshes; }), std::invalid_argument);
        EXPECT_EQ(refreshes, 0);
        const transfer_Snapshot now = configuration::current();
        EXPECT_EQ(now.programs, before.programs);
        EXPECT_EQ(now.sequences, before.sequences);
        EXPECT_EQ(now.settings, before.settings);
        // The display unit stays at the default of 0.
        EXPECT_EQ(configuration::displayUnit(), 0);
    }
}

TEST_F(Configuration, TheChecksAfterADownloadReadWhatWasInstalled) {
    transfer_Snapshot s = changed(0);
    s.programs.at(1).at(43) = values::Value{std::string("AB")};
    s.programs.at(6).at(43) = values::Value{std::string("AB")};
    // An empty refresh callback is accepted. The barcodes check reports programs by one-based
    // number, so the "AB" text set at indices 1 and 6 comes back as 2 and 7.
    const configuration::DownloadChecks checks = configuration::install(s, {});
    EXPECT_EQ(checks.barcodes, (std::vector<int>{2, 7}));
    EXPECT_TRUE(checks.sockets.empty());
}

TEST_F(Configuration, OneResetBringsEveryStoreAndTheUnitBack) {
    // SetUp has already reset the stores, so this snapshot holds the defaults.
    const transfer_Snapshot defaults = configuration::current();
    configuration::install(changed(3), {});
    // A single freshConfiguration restores the programs, sequences and settings, and the display
    // unit, after an install that changed all four.
    apptest::freshConfiguration();
    const transfer_Snapshot now = configuration::current();
    EXPECT_EQ(now.programs, defaults.programs);
    EXPECT_EQ(now.sequences, defaults.sequences);
    EXPECT_EQ(now.settings, defaults.settings);
    EXPECT_EQ(configuration::displayUnit(), 0);
}

// What the Unit field shows is the display unit; a setting it shows as a raw value is cNm.
TEST(TorqueUnit, ASettingOutsideTheUnitListIsCnm) {
    using values::Value;
    // TorqueUnit is a plain TEST with no fixture, so it sets up the settings records itself before
    // reading the Unit record.
    optsdict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
    struct Case {
        Value setting;
        int unit;
        const char* shows;
    };
    // Only the integers 0 to 3 and the exact unit text select a unit. Anything else means cNm, and
    // the field shows its raw text: the double 2.0 gives 0 and shows "2.0", and the text "2" gives
    // 0.
    for (const Case& c : std::vector<Case>{{Value{0LL}, 0, "cNm"},
                                           {Value{1LL}, 1, "kgf.cm"},
                                           {Value{2LL}, 2, "lbf.in"},
                                           {Value{3LL}, 3, "in.oz"},
                                           {Value{4LL}, 0, "4"},
                                           {Value{-1LL}, 0, "-1"},
                                           {Value{65535LL}, 0, "65535"},
                                           {Value{2.0}, 0, "2.0"},
                                           {Value{1.5}, 0, "1.5"},
                                           {Value{std::string("lbf.in")}, 2, "lbf.in"},
                                           {Value{std::string("2")}, 0, "2"}}) {
        // The trace names each case by the setting's text.
        SCOPED_TRACE(values::toText(c.setting));
        EXPECT_EQ(app::configuration::unitOfSetting(c.setting), c.unit);
        EXPECT_EQ(opts_loadText(*optsdict_UnnitSelDict, c.setting), c.shows);
    }
}

}  // namespace
