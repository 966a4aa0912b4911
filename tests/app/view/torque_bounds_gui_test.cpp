// Torques at the ends of their fields, in the program editor the shell builds, in each of the
// four display units: what is stored, what UPLOAD writes, and what a DOWNLOAD of that shows.
// The fields show the model's limits (0 and 170 cN·m) to two decimals, which in kgf.cm, lbf.in
// and in.oz lie a little beyond or within the limit itself: a torque at such a bound is stored
// as the limit, any other as its text converted, and every one within the limits.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "programs/progs_limits.h"
#include "transfer/program_codec.h"
#include "transfer/regmap.h"
#include "transfer_fixture.h"
#include "values/parse.h"

namespace {

using namespace apptest;

constexpr double kLimit = 1700000.0;  // 170 cN·m stored

// The eight torque fields in the order a pass types into them: at the top a field reaches its
// bound once the field its bound links to has reached its own. (Made when asked: the records are
// globals of another file.)
using Order = std::array<guiElementDictPtr, 8>;
Order topOrder() {
    return {progsdict_TorqueMaxDict,        progsdict_TorqueTargDict,      progsdict_TorqueMinDict,
            progsdict_StartAtValDict,       progsdict_DownshiftTorqueDict, progsdict_RevTorqueDict,
            progsdict_RunningTorqueMaxDict, progsdict_RunningTorqueMinDict};
}
Order bottomOrder() {
    return {progsdict_TorqueMinDict,        progsdict_TorqueTargDict,      progsdict_TorqueMaxDict,
            progsdict_StartAtValDict,       progsdict_DownshiftTorqueDict, progsdict_RevTorqueDict,
            progsdict_RunningTorqueMinDict, progsdict_RunningTorqueMaxDict};
}

struct Pass {
    const char* name;
    Order (*order)();
    const char* typed;
    // What each field of `order` shows once the pass is typed, in cNm, kgf.cm, lbf.in, in.oz.
    std::array<std::array<const char*, 8>, 4> shown;
};

const Pass kPasses[] = {
    {"top",
     topOrder,
     "999999",
     {{{"170.0", "169.99", "169.98", "169.98", "169.98", "170.0", "170.0", "169.98"},
       {"17.33", "17.33", "17.33", "17.33", "17.33", "17.33", "17.33", "17.33"},
       {"15.05", "15.05", "15.05", "15.05", "15.05", "15.05", "15.05", "15.05"},
       {"240.74", "240.73", "240.72", "240.72", "240.72", "240.74", "240.74", "240.71"}}}},
    {"bottom",
     bottomOrder,
     "0",
     {{{"0.0", "0.01", "0.02", "0.0", "0.0", "0.0", "0.0", "0.02"},
       {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"},
       {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"},
       {"0.0", "0.01", "0.02", "0.0", "0.0", "0.0", "0.0", "0.03"}}}},
};

const char* const kUnitNames[] = {"cNm", "kgf.cm", "lbf.in", "in.oz"};

double asNumber(const values::Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nan("");
}

// A field's label without its unit and leading blanks.
std::string nameOf(const guiElementDict& rec) {
    const std::string label = rec.labelTxt.value_or("");
    const auto first = label.find_first_not_of(' ');
    const auto bracket = label.find(" [");
    return first == std::string::npos ? label : label.substr(first, bracket - first);
}

// The model's bounds as the fields of `unit` show them.
std::string shownBound(const gui::Number& bound) {
    return gui::fieldNumberText(values::roundTo(gui::toDouble(bound), 2));
}

class TorqueBounds : public TransferGui {
protected:
    // Program 2 downshifts by torque and has a running-torque window, so all eight fields take
    // input; the controller's Unit setting brings `unit` with a DOWNLOAD, as from a controller.
    void showProgram2In(int unit) {
        sim.setHolding(sim::kSettingsAddr + 13, static_cast<std::uint16_t>(unit));
        download();
        ASSERT_EQ(progs_TorqueLimitInd, unit);
        progs_Programs[1].valuesArray[static_cast<std::size_t>(*progsdict_DownshiftModeDict->index)] = 1LL;
        progs_Programs[1].valuesArray[static_cast<std::size_t>(*progsdict_RunningTorqueModeDict->index)] = 1LL;
        showProgram(2);
    }
    void upload() {
        tktest::dialogs().answerYesNo(true);
        tktest::click(shell->widgets().zephrin_BtnUpl);
        finish();
        ASSERT_EQ(transfers->lastResult(), transfer::Result::Done);
    }
    void download() {
        tktest::click(shell->widgets().zephrin_BtnDnwl);
        finish();
        ASSERT_EQ(transfers->lastResult(), transfer::Result::Done);
    }
    static double stored(const guiElementDictPtr& rec) {
        return asNumber(progs_Programs[1].valuesArray.at(static_cast<std::size_t>(*rec->index)));
    }
};

TEST_F(TorqueBounds, EveryTorqueAtAnEndIsStoredWithinTheLimitsAndComesBackAsItWasShown) {
    connect();
    for (int unit = 0; unit < 4; ++unit) {
        ASSERT_NO_FATAL_FAILURE(showProgram2In(unit));
        const std::string top = shownBound(NrdNull_LimitsObj._Torques_Max[static_cast<std::size_t>(unit)]);
        const std::string bottom = shownBound(NrdNull_LimitsObj._Torques_Min[static_cast<std::size_t>(unit)]);
        for (const Pass& pass : kPasses) {
            const std::string where = std::string(kUnitNames[unit]) + ", " + pass.name;
            SCOPED_TRACE(where);
            const Order order = pass.order();
            for (const guiElementDictPtr& rec : order) type(rec, pass.typed);
            std::vector<std::string> shownBefore;
            for (std::size_t k = 0; k < order.size(); ++k) {
                shownBefore.push_back(shown(order[k]));
                EXPECT_EQ(shownBefore.back(), pass.shown[static_cast<std::size_t>(unit)][k]) << *order[k]->labelTxt;
            }
            ASSERT_NO_FATAL_FAILURE(upload());
            const std::vector<values::Value> written = transfer_DecodeProgramBlock(sim.program(1));
            std::vector<double> kept;
            for (std::size_t k = 0; k < order.size(); ++k) {
                const guiElementDictPtr& rec = order[k];
                const std::string& text = shownBefore[k];
                const double s = stored(rec);
                kept.push_back(s);
                // At the model's bound as shown: the limit itself. Elsewhere: the text converted.
                double expected = 0;
                if (text == top) {
                    expected = kLimit;
                } else if (text == bottom) {
                    expected = 0;
                } else {
                    const double typed = *values::parseDecimal(text);
                    expected = utility_conversion_FromTo(typed, progs_UnitCode(unit), UTILITY_UNIT_CNM) * 10000.0;
                }
                EXPECT_DOUBLE_EQ(s, expected) << *rec->labelTxt << " shows " << text;
                EXPECT_GE(s, 0.0) << *rec->labelTxt;
                EXPECT_LE(s, kLimit) << *rec->labelTxt;
                // The registers written: the stored value to the nearest whole number.
                const double regs = asNumber(written.at(static_cast<std::size_t>(*rec->index)));
                EXPECT_EQ(regs, std::round(s)) << *rec->labelTxt;
                std::printf("[ TORQUE   ] %-6s %-6s %-22s shows %-7s stored %.6f, written %.0f\n", kUnitNames[unit],
                            pass.name, nameOf(*rec).c_str(), text.c_str(), s, regs);
            }

            // What was uploaded, downloaded: the same texts, the stored values as written.
            ASSERT_NO_FATAL_FAILURE(download());
            for (std::size_t k = 0; k < order.size(); ++k) {
                EXPECT_EQ(shown(order[k]), shownBefore[k]) << *order[k]->labelTxt << " after the download";
                EXPECT_EQ(stored(order[k]), std::round(kept[k])) << *order[k]->labelTxt;
            }
        }
    }
}

// A controller holds torques beyond the model's maximum (170.05 cN·m), which lbf.in shows as the
// bound, 15.05. The operator types 999 over Torque Max: the field shows 15.05 again, and UPLOAD
// writes the maximum they set. Torque Target, untouched, goes back as it came.
TEST_F(TorqueBounds, ATorqueTypedOverBeyondTheMaximumIsUploadedAsTheMaximum) {
    constexpr long long kBeyond = 1700500;
    connect();
    std::vector<values::Value> two = transfer_DecodeProgramBlock(sim.program(1));
    for (const guiElementDictPtr& rec : {progsdict_TorqueMaxDict, progsdict_TorqueTargDict})
        two.at(static_cast<std::size_t>(*rec->index)) = kBeyond;
    const transfer_EncodedBlock block = transfer_EncodeProgramBlock(two, 2);
    ASSERT_TRUE(block.ok()) << transfer_ProblemsText(block.problems);
    sim.setHoldings(transfer_ProgBlockAddr(1), block.registers);
    sim.setHolding(sim::kSettingsAddr + 13, 2);  // lbf.in
    ASSERT_NO_FATAL_FAILURE(download());
    ASSERT_NO_FATAL_FAILURE(showProgram(2));
    EXPECT_EQ(shown(progsdict_TorqueMaxDict), "15.05");
    EXPECT_EQ(shown(progsdict_TorqueTargDict), "15.05");

    type(progsdict_TorqueMaxDict, "999");
    EXPECT_EQ(shown(progsdict_TorqueMaxDict), "15.05");
    ASSERT_NO_FATAL_FAILURE(upload());
    const std::vector<values::Value> written = transfer_DecodeProgramBlock(sim.program(1));
    EXPECT_EQ(asNumber(written.at(static_cast<std::size_t>(*progsdict_TorqueMaxDict->index))), kLimit);
    EXPECT_EQ(asNumber(written.at(static_cast<std::size_t>(*progsdict_TorqueTargDict->index))), kBeyond);
}

}  // namespace
