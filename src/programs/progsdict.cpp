/*
 * Defines the program editor's 55 parameter records and the panel records around them. Each
 * parameter record is built by a chained builder, and the order of progsdict_Dictionaries decides
 * its index. progsdict_InitModule must run once before the records are used: it gives every
 * parameter record and six panel fields a variable from the factory, and sets keyboards, defaults,
 * indexes and widths. progsdict_IsValATorque answers from those indexes, so before initialisation
 * it returns false for every index.
 */
#include "programs/progsdict.h"

#include "gui/keyboard_kinds.h"
#include "gui/palette.h"

#include <atomic>
#include <memory>
#include <utility>

namespace {

using gui::Number;
using gui::OptionList;

// Builds one parameter record with the keys every parameter carries.
class Param {
public:
    // Every parameter starts with the label colours, a visible label and a padding of 2 above and
    // below. A later pad() call can override that padding. The record is shared, so the later
    // builder calls change the same object the global ends up holding.
    Param(const char* name, const char* label, const char* type, const char* content, values::Value def)
        : r_(std::make_shared<guiElementDict>()) {
        r_->wdgName = name;
        r_->labelTxt = label;
        r_->wdgType = type;
        r_->wdgContent = content;
        r_->default_ = std::move(def);
        r_->bgLabel = gui::tarvioBlue;
        r_->fgLabel = gui::tarvioWhite;
        r_->withLabel = true;
        r_->padYWdg = 2;
        r_->padYLabel = 2;
    }
    // Each setter writes one key and returns *this, so a whole record can be written as one chain.
    // When a key is set twice, the last call wins (for example, span(1) after integer()'s
    // span(2)).
    Param& min(Number v) {
        r_->minVal = v;
        return *this;
    }
    Param& max(Number v) {
        r_->maxVal = v;
        return *this;
    }
    Param& dec(long long v) {
        r_->decVals = v;
        return *this;
    }
    Param& step(Number v) {
        r_->step = v;
        return *this;
    }
    Param& mult(Number v) {
        r_->multiplier = v;
        return *this;
    }
    Param& span(long long v) {
        r_->span = v;
        return *this;
    }
    Param& bit(long long v) {
        r_->bit = v;
        return *this;
    }
    Param& lowStep(Number v) {
        r_->lowerLimitStep = v;
        return *this;
    }
    Param& upStep(Number v) {
        r_->upperLimitStep = v;
        return *this;
    }
    Param& border(long long v) {
        r_->borderWidthWdg = v;
        return *this;
    }
    // Sets the widget padding and the label padding together.
    Param& pad(long long v) {
        r_->padYWdg = v;
        r_->padYLabel = v;
        return *this;
    }
    // The option list is moved into its own shared list, which the record then holds.
    Param& opts(OptionList list) {
        r_->opts = std::make_shared<OptionList>(std::move(list));
        return *this;
    }
    // Hands out the shared record itself, so the record outlives the temporary builder.
    operator guiElementDictPtr() const { return r_; }

private:
    guiElementDictPtr r_;
};

const Number Zero{0LL}, One{1LL}, MinusOne{-1LL};

// Torques: two decimals, step 0.1, scale 0.01, two registers.
Param torque(const char* name, const char* label, double def) {
    // The chain returns Param&, so std::move turns the return into a move of the builder, not a
    // copy. Each of the four helpers sets wdgType "SelectH".
    return std::move(Param(name, label, "SelectH", "Float", def).dec(2).step(0.1).mult(0.01).span(2));
}
// Ramp and times: one decimal, step 1.0, scale 0.1.
Param time1(const char* name, const char* label, double def, long long span = 2) {
    return std::move(Param(name, label, "SelectH", "Float", def).dec(1).step(1.0).mult(0.1).span(span));
}
Param integer(const char* name, const char* label, long long def) {
    return std::move(Param(name, label, "SelectH", "Int", def).mult(One).span(2));
}
Param options(const char* name, const char* label, values::Value def, OptionList list, long long span) {
    return std::move(Param(name, label, "SelectH", "Values", std::move(def)).opts(std::move(list)).span(span));
}
// The eleven on/off switches: two registers as a number, packed by their bit on the wire.
Param onOff(const char* name, const char* label, const char* def, long long bit, OptionList list = {"Off", "On"}) {
    return std::move(options(name, label, std::string(def), std::move(list), 2).bit(bit).border(2));
}
OptionList timeAngleOff() { return {"Time", "Angle", "Off"}; }

}  // namespace

// Torque Target drops the padding to 0. The "[cNm]" part of this and the other torque labels is
// what progs_LabelWithUnit rewrites for the display unit.
const guiElementDictPtr progsdict_TorqueTargDict = torque("torqueTarg", "Torque Target [cNm]", 0.5).pad(0);
// Max records take lower step 1 and upper step 0, while Min records take lower step 0 and upper
// step -1. The pairs below repeat this pattern.
const guiElementDictPtr progsdict_TorqueMaxDict =
    torque("torqueMax", "Torque Max [cNm]", 1.5).lowStep(One).upStep(Zero);
const guiElementDictPtr progsdict_TorqueMinDict =
    torque("torqueMin", "Torque Min [cNm]", 0.0).lowStep(Zero).upStep(MinusOne);
// Built by hand, but it ends with the same keys integer() would set, plus zero steps.
const guiElementDictPtr progsdict_AngleTargDict =
    Param("angleTarg", "Angle Target", "SelectH", "Int", 0LL).mult(One).span(2).lowStep(Zero).upStep(Zero);
// The bound of 30100 sits above the default of 30000.
const guiElementDictPtr progsdict_AngleMaxDict =
    integer("angleMax", "Angle Max", 30000).max(Number{30100LL}).step(One).lowStep(One).upStep(Zero);
const guiElementDictPtr progsdict_AngleMinDict =
    integer("angleMin", "Angle Min", 0).min(Zero).step(One).lowStep(Zero).upStep(MinusOne);
// Starting At Value gets min(0.0) through the double overload. The three leading spaces indent its
// label, as they do for the other dependent fields.
const guiElementDictPtr progsdict_StartAtValDict =
    torque("startAtVal", "   Starting At Value [cNm]", 0.0).min(0.0).lowStep(Zero).upStep(MinusOne);
const guiElementDictPtr progsdict_SpeedTargDict = integer("speedTarg", "Final Speed", 300);
const guiElementDictPtr progsdict_DownshiftSpeedDict = integer("downshiftSpeed", "   Downshift Speed", 600);
const guiElementDictPtr progsdict_DownshiftTorqueDict =
    torque("downshiftTorque", "   Downshift Torque [cNm]", 0.0).lowStep(Zero).upStep(-0.1);
// span(1) replaces the span(2) set by integer().
const guiElementDictPtr progsdict_DownshiftAngleDict =
    integer("downshiftAngle", "   Downshift Angle", 360).span(1).step(One).lowStep(One).upStep(MinusOne);
const guiElementDictPtr progsdict_DownshiftModeDict =
    options("downshiftMode", "Downshift Mode", std::string("Off"), {"Angle", "Torque", "Off"}, 2).border(2);
const guiElementDictPtr progsdict_TAControlDict =
    options("taControl", "TA Control", std::string("Torque Control"), {"Torque Control", "Angle Control"}, 1).border(2);
const guiElementDictPtr progsdict_AngleStartModeDict =
    options("angleStartMode", "Angle Count Starting At", std::string("Threshold"),
            {"Threshold", "Lever", "Ext Input (CN3)"}, 1)
        .border(2);
// The switch defaults are "Off", except Defix Allow ("On") and Rotation ("Clockwise").
const guiElementDictPtr progsdict_RampOnOffDict = onOff("rampOnOff", "Ramp On/Off", "Off", 1);
const guiElementDictPtr progsdict_RunTimeOnOffDict = onOff("runTimeOnOff", "Run Time On/Off", "Off", 2);
const guiElementDictPtr progsdict_MinTimeOnOffDict = onOff("minTimeOnOff", "Min Time On/Off", "Off", 3);
const guiElementDictPtr progsdict_MaxTimeOnOffDict = onOff("maxTimeOnOff", "Max Time On/Off", "Off", 4);
const guiElementDictPtr progsdict_VNKXOnOffDict = onOff("vnkxOnOff", "VNKX/DLM880 On/Off", "Off", 6);
const guiElementDictPtr progsdict_SerialPrintOnOffDict = onOff("serialPrintOnOff", "Serial Print On/Off", "Off", 7);
const guiElementDictPtr progsdict_PressOkDict = onOff("pressOK", "Press Ok", "Off", 8);
const guiElementDictPtr progsdict_PressEscDict = onOff("pressEsc", "Press Esc", "Off", 9);
const guiElementDictPtr progsdict_ErrorLevDict = onOff("errorLev", "Error Lever", "Off", 10);
const guiElementDictPtr progsdict_DefixAllowDict = onOff("defixAllow", "Defix Allow", "On", 11);
const guiElementDictPtr progsdict_RotationDict =
    onOff("rotation", "Rotation", "Clockwise", 12, {"Counter-Clockwise", "Clockwise"});
const guiElementDictPtr progsdict_RampDict = time1("ramp", "Ramp", 0.3);
const guiElementDictPtr progsdict_RunTimeDict = time1("runTime", "Run Time", 0.0).lowStep(0.1).upStep(-0.1);
const guiElementDictPtr progsdict_MinTimeDict = time1("minTime", "Min Time", 0.0);
const guiElementDictPtr progsdict_MaxTimeDict = time1("maxTime", "Max Time", 20.0);
const guiElementDictPtr progsdict_PrevalingModeDict =
    options("prevalingMode", "Prevaling Torque (PVT)", std::string("Off"), timeAngleOff(), 1);
const guiElementDictPtr progsdict_PreValTimeDict = time1("preValTime", "   PVT Time", 0.1);
const guiElementDictPtr progsdict_PreValAngleDict = integer("preValAngle", "   PVT Angle", 1);
const guiElementDictPtr progsdict_RevSpeedDict = integer("revSpeed", "Reverse Speed", 300).step(One);
const guiElementDictPtr progsdict_RevTorqueDict = torque("revTorque", "Reverse Torque [cNm]", 1.5);
const guiElementDictPtr progsdict_PreTightModeDict =
    options("preTightMode", "Pre-Tightening Reverse", std::string("Off"), timeAngleOff(), 1);
const guiElementDictPtr progsdict_PreTightTimeDict = time1("preTightTime", "   Pre-Tight Rev Time", 0.1);
const guiElementDictPtr progsdict_PreTightAngleDict = integer("preTightAngle", "   Pre-Tight Rev Angle", 1);
const guiElementDictPtr progsdict_PreTightDelayDict = time1("preTightDelay", "   Pre-Tight Rev Delay", 0.3);
const guiElementDictPtr progsdict_AutoRevModeDict =
    options("autoRevMode", "Auto-Reverse Post-Tightening", std::string("Off"), timeAngleOff(), 1);
const guiElementDictPtr progsdict_AutoRevTimeDict = time1("autoRevTime", "   Auto-Rev Time", 0.1);
const guiElementDictPtr progsdict_AutoRevAngleDict = integer("autoRevAngle", "   Auto-Rev Angle", 1);
const guiElementDictPtr progsdict_AutoRevDelayDict = time1("autoRevDelay", "   Auto-Rev Delay", 0.3);
// The default is the integer 0, while the options are strings "0".."5"; mult(One) is added for
// this field.
const guiElementDictPtr progsdict_SerialPrintValDict =
    options("serialPrintVal", "Serial Print", 0LL, {"0", "1", "2", "3", "4", "5"}, 2).mult(One);
// For a "Text" field, max is read as a length: Description's 30 matches the 30-character
// description allowed for in progsdict_InitModule.
const guiElementDictPtr progsdict_PrgBarCodeDict =
    Param("prgBarCode", "Bar Code", "Entry", "Text", std::string()).min(Zero).max(Number{16LL}).span(2);
const guiElementDictPtr progsdict_PrgSocketDict =
    options("prgSocket", "VNKX88/DLM880", std::string("0"), {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, 2);
const guiElementDictPtr progsdict_NrScrewsDict = integer("nrScrews", "Number of Screws", 1).min(Zero).max(Number{99LL});
const guiElementDictPtr progsdict_DescProgDict =
    Param("descProg", "Description", "Entry", "Text", std::string("Program 1")).min(Zero).max(Number{30LL});
// The range is 0.5 to 1.5, with three decimals and steps of 0.001.
const guiElementDictPtr progsdict_CompensationDict = Param("compensation", "Compensation", "SelectH", "Float", 1.0)
                                                         .min(0.5)
                                                         .max(1.5)
                                                         .dec(3)
                                                         .step(0.001)
                                                         .mult(0.001)
                                                         .span(2);
// The longest of these options, "Angle - Peak - Compensate", sets the SelectH width of 25 chosen
// in progsdict_InitModule.
const guiElementDictPtr progsdict_RunningTorqueModeDict =
    options("runningTorqueMode", "Running Torque (RT)", std::string("Off"),
            {"Off", "Time - Avg - Compensate", "Time - Peak - Compensate", "Angle - Avg - Compensate",
             "Angle - Peak - Compensate", "Time - Avg - Monitor", "Time - Peak - Monitor", "Angle - Avg - Monitor",
             "Angle - Peak - Monitor"},
            1)
        .border(2);
// Each window start is bounded just below its end: 19.8 against 19.9 here, 29999 against 30000 for
// the angles, and 69 against 70 for the RT torques.
const guiElementDictPtr progsdict_RunningTorqueWindowMinTimeDict =
    time1("rtWindowMinTime", "   RT Window Start, Time", 0.0, 1).min(Zero).max(19.8);
const guiElementDictPtr progsdict_RunningTorqueWindowMaxTimeDict =
    time1("rtWindowMaxTime", "   RT Window End, Time", 2.0, 1).min(Zero).max(19.9);
const guiElementDictPtr progsdict_RunningTorqueWindowAngleMinDict =
    integer("rtWindowAngleMin", "   RT Window Start, Angle", 0)
        .span(1)
        .min(Zero)
        .max(Number{29999LL})
        .step(One)
        .lowStep(Zero)
        .upStep(MinusOne);
const guiElementDictPtr progsdict_RunningTorqueWindowAngleMaxDict =
    integer("rtWindowAngleMax", "   RT Window End, Angle", 900)
        .span(1)
        .min(One)
        .max(Number{30000LL})
        .step(One)
        .lowStep(One)
        .upStep(Zero);
const guiElementDictPtr progsdict_RunningTorqueMinDict =
    torque("runningTorqueMin", "   RT Torque Min [cNm]", 0.0).min(0.0).max(69.0).lowStep(Zero).upStep(Number{-2LL});
const guiElementDictPtr progsdict_RunningTorqueMaxDict =
    torque("runningTorqueMax", "   RT Torque Max [cNm]", 1.0).min(0.0).max(70.0).lowStep(Number{2LL}).upStep(Zero);

// The position in this list becomes the record's index (0..54). The rules address fields by these
// numbers, for example torque labels 0, 1, 2, 6, 33, 9, 53 and 54, so reordering or inserting here
// shifts them.
const std::vector<guiElementDictPtr> progsdict_Dictionaries = {
    progsdict_TorqueTargDict,
    progsdict_TorqueMaxDict,
    progsdict_TorqueMinDict,
    progsdict_AngleTargDict,
    progsdict_AngleMaxDict,
    progsdict_AngleMinDict,
    progsdict_StartAtValDict,
    progsdict_SpeedTargDict,
    progsdict_DownshiftSpeedDict,
    progsdict_DownshiftTorqueDict,
    progsdict_DownshiftAngleDict,
    progsdict_DownshiftModeDict,
    progsdict_TAControlDict,
    progsdict_AngleStartModeDict,
    progsdict_RampOnOffDict,
    progsdict_RunTimeOnOffDict,
    progsdict_MinTimeOnOffDict,
    progsdict_MaxTimeOnOffDict,
    progsdict_VNKXOnOffDict,
    progsdict_SerialPrintOnOffDict,
    progsdict_PressOkDict,
    progsdict_PressEscDict,
    progsdict_ErrorLevDict,
    progsdict_DefixAllowDict,
    progsdict_RotationDict,
    progsdict_RampDict,
    progsdict_RunTimeDict,
    progsdict_MinTimeDict,
    progsdict_MaxTimeDict,
    progsdict_PrevalingModeDict,
    progsdict_PreValTimeDict,
    progsdict_PreValAngleDict,
    progsdict_RevSpeedDict,
    progsdict_RevTorqueDict,
    progsdict_PreTightModeDict,
    progsdict_PreTightTimeDict,
    progsdict_PreTightAngleDict,
    progsdict_PreTightDelayDict,
    progsdict_AutoRevModeDict,
    progsdict_AutoRevTimeDict,
    progsdict_AutoRevAngleDict,
    progsdict_AutoRevDelayDict,
    progsdict_SerialPrintValDict,
    progsdict_PrgBarCodeDict,
    progsdict_PrgSocketDict,
    progsdict_NrScrewsDict,
    progsdict_DescProgDict,
    progsdict_CompensationDict,
    progsdict_RunningTorqueModeDict,
    progsdict_RunningTorqueWindowMinTimeDict,
    progsdict_RunningTorqueWindowMaxTimeDict,
    progsdict_RunningTorqueWindowAngleMinDict,
    progsdict_RunningTorqueWindowAngleMaxDict,
    progsdict_RunningTorqueMinDict,
    progsdict_RunningTorqueMaxDict,
};

// ---- Panel records --------------------------------------------------------------------------

namespace {

// Only the label colours; each caller fills in the rest.
guiElementDictPtr panel() {
    auto r = std::make_shared<guiElementDict>();
    r->bgLabel = gui::tarvioBlue;
    r->fgLabel = gui::tarvioWhite;
    return r;
}

// A label with no widget, no vertical padding and a fixed width.
guiElementDictPtr caption(const std::string& text, long long width) {
    auto r = panel();
    r->onlyLabel = true;
    r->withLabel = true;
    r->padYLabel = 0;
    r->labelTxt = text;
    r->labelWidth = width;
    return r;
}

// A widget with no label. Its arrow buttons are blue unless buttonsBlue is false, which only
// stationName() passes.
guiElementDictPtr valueField(const char* type, const char* content, long long width, values::Value def,
                             bool buttonsBlue = true) {
    auto r = panel();
    r->withLabel = false;
    r->labelTxt = "";
    r->wdgType = type;
    r->wdgContent = content;
    r->widthWdg = width;
    r->default_ = std::move(def);
    if (buttonsBlue) r->btnsBg = gui::tarvioBlue;
    return r;
}

// Program numbers run from 1 to 64, the same range the rules accept for the program on screen.
guiElementDictPtr selectProg() {
    auto r = valueField("SelectH", "Int", 12, 1LL);
    r->minVal = Number{1LL};
    r->maxVal = Number{64LL};
    return r;
}

// An entry with an option list, starting at "None Connected".
guiElementDictPtr screwdriverModel() {
    auto r = valueField("Entry", "Values", 20, std::string("None Connected"));
    r->opts = std::make_shared<OptionList>(OptionList{"None Connected", "NRD LX70"});
    return r;
}

// The only panel record given a widget name, padding and a length bound of 0 to 30.
guiElementDictPtr stationName() {
    auto r = valueField("Entry", "Text", 20, std::string("None Connected"), false);
    r->wdgName = "stationName";
    r->padYWdg = 2;
    r->padYLabel = 2;
    r->minVal = Number{0LL};
    r->maxVal = Number{30LL};
    return r;
}

}  // namespace

// The caption's text is read from element 0 of this list.
const std::vector<std::string> progsdict_chooseProgLblTxt = {"Choose Program"};
const guiElementDictPtr progsdict_chooseProgLbl = caption(progsdict_chooseProgLblTxt.at(0), 12);
const guiElementDictPtr progsdict_ScrewdriverLbl = caption("Screwdriver", 20);
const guiElementDictPtr progsdict_ScrewdriverSerialLbl = caption("Screwdriver SN", 20);
const guiElementDictPtr progsdict_ControllerVersionLbl = caption("Controller Firmware", 20);
const guiElementDictPtr progsdict_FatClLbl = caption("FatC", 20);
const guiElementDictPtr progsdict_ControllerMacAddrLbl = caption("MAC Address", 20);
const guiElementDictPtr progsdict_StationNameLbl = caption("Station Name", 20);

const guiElementDictPtr progsdict_selectProgDict = selectProg();
const guiElementDictPtr progsdict_ScrewdriverModelDict = screwdriverModel();
// A serial number takes up to 22 characters.
const guiElementDictPtr progsdict_ScrewdriverSerialDict = valueField("Entry", "Int", 24, 0LL);
const guiElementDictPtr progsdict_ControllerVersionDict = valueField("Entry", "Int", 20, 0LL);
const guiElementDictPtr progsdict_SFatCDict = valueField("Entry", "Int", 20, 0LL);
const guiElementDictPtr progsdict_ControllerMacAddrDict = valueField("Entry", "Int", 20, 0LL);
const guiElementDictPtr progsdict_StationNameDict = stationName();

// ---- Set-up ---------------------------------------------------------------------------------

namespace {
// Set only after every record has been filled in, so a factory that throws part way leaves it
// false and a later call starts over.
std::atomic<bool> g_initialised{false};
}

// A second call returns false and changes nothing; only the first call checks the factory and
// throws std::invalid_argument when it is empty.
bool progsdict_InitModule(const progsdict_VarFactory& newVar) {
    if (g_initialised.load()) return false;
    if (!newVar) throw std::invalid_argument("progsdict_InitModule needs a variable factory");
    // These six panel fields get a variable only: no keyboard, default, index or width. The
    // chooser, the captions and the program selector get nothing here.
    for (const auto& r :
         {progsdict_ScrewdriverModelDict, progsdict_ScrewdriverSerialDict, progsdict_SFatCDict,
          progsdict_ControllerMacAddrDict, progsdict_ControllerVersionDict, progsdict_StationNameDict}) {
        r->updateVar = newVar();
    }
    long long i = 0;
    for (const auto& r : progsdict_Dictionaries) {
        r->updateVar = newVar();
        // "Values" fields get no keyboard, "Text" fields get QWERTY, and anything else ("Int",
        // "Float") gets the numpad. For example, Compensation ("Float") gets the numpad and
        // Description ("Text") gets QWERTY.
        const std::string content = r->wdgContent.value_or("");
        r->withKeyboard = content == "Values" ? keyboard_DISABLED
                          : content == "Text" ? keyboard_QWERTY
                                              : keyboard_NUMPAD;
        // Every builder sets a default, so the empty string is only a fallback for a record
        // without one.
        r->updateVar->setValue(r->default_.value_or(values::Value(std::string())));
        // Numbering follows the list order, so Torque Target is 0 and RT Torque Max is 54.
        r->index = i++;
        // Wide enough for the longest option ("Angle - Peak - Compensate") and a description of
        // 30 characters, with room to spare.
        r->widthWdg = r->wdgType.value_or("") == "SelectH" ? 25 : 29;
        // A common label width overrides the 12 or 20 used by the panel captions' own records;
        // parameter records had none before this.
        r->labelWidth = 25;
    }
    g_initialised.store(true);
    return true;
}

// Compares against the indexes of eight torque records, the same eight whose labels carry a unit.
// For example, 33 (Reverse Torque) gives true and 3 (Angle Target) gives false. A record with no
// index yet never matches.
bool progsdict_IsValATorque(long long ind) {
    for (const auto& r : {progsdict_TorqueTargDict, progsdict_TorqueMaxDict, progsdict_TorqueMinDict,
                          progsdict_StartAtValDict, progsdict_RevTorqueDict, progsdict_DownshiftTorqueDict,
                          progsdict_RunningTorqueMinDict, progsdict_RunningTorqueMaxDict}) {
        if (r->index && *r->index == ind) return true;
    }
    return false;
}
