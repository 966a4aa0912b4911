#pragma once
// The limits of the program fields and the checks of stored programs. Plain C++: no Tcl.
//
// Limits live on the editor's elements (one per parameter, for all 64 programs): they always
// describe the program on screen and the display unit, and are installed again by
// progs_setPrgLimits after every change of either. The stored-value checks correct the value
// lists only, each program against the bounds of its own Run Time switch.

#include "gui/element_model.h"
#include "gui/number.h"
#include "programs/progs.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Screwdriver model limits ---------------------------------------------------------------

inline constexpr long long MODEL_NRDNULL = 0;

// One model row: torques in cN·m (whatever the key names say), speeds in rpm.
struct ModelLimits {
    // Reads "Model", "TorqueMinLimit", "TorqueMaxLimit", "TorqueTargLimit", "SpeedMinLimit",
    // "SpeedMaxLimit"; throws std::out_of_range when one is missing.
    explicit ModelLimits(const std::map<std::string, long long>& row);

    long long _Model;
    long long _TorqueMin_Nm;
    long long _TorqueMax_Nm;
    long long _TorqueTarg_Nm;
    long long _SpeedMin_Rpm;
    long long _SpeedMax_Rpm;
    // The torques in each display unit (position k = display-unit index k); cN·m keeps the
    // whole number, the others are converted without rounding.
    std::array<gui::Number, 4> _Torques_Max;
    std::array<gui::Number, 4> _Torques_Min;
    std::array<gui::Number, 4> _Torques_Targ;

    static constexpr std::array<int, 4> _UnitMeasures = progs_UnitMeasures;
};

extern const std::map<std::string, long long> NrdNull_Dict;
// Built from NrdNull_Dict when the program loads; never changed. Do not read it from another
// file's static initialiser.
extern const ModelLimits NrdNull_LimitsObj;

// ---- The calling arrow ----------------------------------------------------------------------

// What a rule reads from the Tk name of its event widget: the last path component, split at
// its first "_" when that stands after the first character ("runTimeOnOff_btnInc" ->
// element "runTimeOnOff", button "btnInc"); otherwise the whole name and no button.
struct progs_WidgetName {
    std::string element;
    std::optional<std::string> btnType;
};
progs_WidgetName progs_SplitWidgetName(std::string_view widgetPath);

inline constexpr const char* PROGS_BTN_DEC = "btnDec";  // left arrow
inline constexpr const char* PROGS_BTN_INC = "btnInc";  // right arrow

// ---- The limits table -----------------------------------------------------------------------

// A fixed bound written by progs_setPrgLimits.
struct progs_FixedBound {
    enum class Kind { Keep, Clear, Value, ModelTorqueMin, ModelTorqueMax };
    Kind kind = Kind::Keep;
    gui::Number value{0LL};
};

// A linked bound: the value of field `to` plus `offset`. `to` < 0 leaves that side alone.
// A torque offset is given in cN·m and converted into the display unit.
struct progs_LinkBound {
    int to = -1;
    gui::Number offset{0LL};
    bool torqueOffset = false;
};

// Which TA Control text picks the `when` links; the other links apply to any other text.
enum class progs_TaTest { None, TorqueControl, AngleControl };

struct progs_LimitRow {
    int rec;
    progs_FixedBound min;
    progs_FixedBound max;
    progs_TaTest test = progs_TaTest::None;
    progs_LinkBound lower;  // TA shows the tested text, or no test
    progs_LinkBound upper;
    progs_LinkBound lowerOtherwise;
    progs_LinkBound upperOtherwise;
};

// Every parameter bound except the time group (Run Time, Min Time, Max Time, PVT Time).
const std::vector<progs_LimitRow>& progs_LimitRows();

// The time group. Run Time "Off": Max Time at least Min Time + 0.2 and at most 20, Min Time at
// most Max Time - 0.2, PVT Time at most Max Time - 0.1. Run Time "On": Max Time fixed at 20,
// Min Time at most Run Time - 0.1, PVT Time at most Run Time. Always: Run Time between Min
// Time + 0.1 and Max Time - 0.1, Min Time at least 0, PVT Time at least 0.1.
inline constexpr double PROGS_OFF_MAXTIME_OVER_MIN = 0.2;
inline constexpr double PROGS_OFF_MINTIME_UNDER_MAX = -0.2;
inline constexpr double PROGS_OFF_PVT_UNDER_MAX = -0.1;
inline constexpr double PROGS_ON_MINTIME_UNDER_RUN = -0.1;
inline constexpr double PROGS_ON_PVT_UNDER_RUN = 0.0;
inline constexpr long long PROGS_MAXTIME_MAX = 20;
inline constexpr long long PROGS_MINTIME_MIN = 0;
inline constexpr double PROGS_PVTTIME_MIN = 0.1;
inline constexpr long long PROGS_PVTANGLE_MIN = 1;
inline constexpr double PROGS_RAMP_MIN = 0.3;
inline constexpr long long PROGS_RAMP_MAX = 3;

// The unit code of display-unit index `unitInd`; an index outside 0..3 reads as cN·m.
int progs_UnitCode(int unitInd);
// `cNm` in the display unit (no rounding; cN·m returns it unchanged).
double progs_TorqueInUnit(double cNm, int unitInd);
// The cN·m to store for a torque a field shows as `shown` in the display unit `unitInd`. The
// fields show the model's torque limits to two decimals, a little beyond or within the limit
// itself in kgf.cm, lbf.in and in.oz (170 cN·m shows as 15.05 lbf.in, which is 170.04 cN·m): a
// torque shown at or beyond such a bound is the model's limit itself; any other is converted as
// it is, and kept within the limits.
double progs_TorqueToStore(double shown, int unitInd);
// Whether a torque in cN·m lies within the model's limits.
bool progs_TorqueWithinLimits(double cNm);

// Installs the fixed bounds, links and offsets of the limits table and of the time group into
// the 55 elements, for the display unit `unitInd` and the TA Control and Run Time On/Off
// values the fields show, and gives each torque element its default in that unit. With an event widget of an arrow:
// "btnDec" installs the Run Time "Off" configuration and "btnInc" the "On" one (the state the switch is about to take),
// any other button changes no time bound. Writes Max Time 20 ("On") or Run Time 0.0 ("Off") into the fields. A null
// element is skipped, and so is a link to one. Throws std::invalid_argument unless there are 55 elements. Main thread
// when the value variables are Tk variables.
void progs_setPrgLimits(const progs_ParamElements& elems, int unitInd,
                        std::optional<std::string_view> eventWidget = std::nullopt);

// ---- Stored-value checks --------------------------------------------------------------------

// Entry `paramInd` of program position `prgInd`: below minVal it becomes minVal, otherwise
// above maxVal it becomes maxVal (the bound as given). Throws std::out_of_range for a position
// or index outside the table and std::invalid_argument when the entry is not a number.
void progs_checkSimpleValueWithLimits(int prgInd, int paramInd, const gui::Number& minVal, const gui::Number& maxVal);

// Brings the stored ramp, min, max, run and PVT times and the PVT angle of one value list
// within their limits, each program by its own Run Time switch (see the time group above).
// Derived time bounds are rounded to one decimal before they are compared, as the fields
// round theirs. Throws std::out_of_range for a short list and std::invalid_argument when an
// entry it needs is not a number; nothing is changed then. Any thread.
void progs_checkValuesWithLimits(std::vector<values::Value>& valuesArray);
// The same for the program at position prgInd (0..63) of progs_Programs; std::out_of_range
// for any other position.
void progs_checkSinglePrgValuesWithLimits(int prgInd);
// Every program, positions 0 upwards; the first error stops it.
void progs_checkAllProgramsValuesWithLimits();
