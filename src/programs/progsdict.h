#pragma once
// The 55 program parameter records, in the order of a program's value list and of the program
// block on the wire (position = `index`), and the small records of the editor's panel.
//
// The records are built when the program loads, without value variables. progsdict_InitModule
// completes them once (value variable holding the default, index, keyboard kind, widths).
// Records are shared by pointer, never copied: the editor's elements, the load and save of a
// program and the transfer all read the same objects. After the set-up only the contents of
// the value variables change; every other key stays as built, so any thread may read them.
// The records are globals of this library: read them from functions, never from the static
// initialiser of another file (its order against this file's is not defined).

#include "gui/guielementdict.h"
#include "gui/value_var.h"

#include <functional>
#include <string>
#include <vector>

// ---- Parameter records (Table order; the comment is the index) ------------------------------
extern const guiElementDictPtr progsdict_TorqueTargDict;                   // 0
extern const guiElementDictPtr progsdict_TorqueMaxDict;                    // 1
extern const guiElementDictPtr progsdict_TorqueMinDict;                    // 2
extern const guiElementDictPtr progsdict_AngleTargDict;                    // 3
extern const guiElementDictPtr progsdict_AngleMaxDict;                     // 4
extern const guiElementDictPtr progsdict_AngleMinDict;                     // 5
extern const guiElementDictPtr progsdict_StartAtValDict;                   // 6
extern const guiElementDictPtr progsdict_SpeedTargDict;                    // 7
extern const guiElementDictPtr progsdict_DownshiftSpeedDict;               // 8
extern const guiElementDictPtr progsdict_DownshiftTorqueDict;              // 9
extern const guiElementDictPtr progsdict_DownshiftAngleDict;               // 10
extern const guiElementDictPtr progsdict_DownshiftModeDict;                // 11
extern const guiElementDictPtr progsdict_TAControlDict;                    // 12
extern const guiElementDictPtr progsdict_AngleStartModeDict;               // 13
extern const guiElementDictPtr progsdict_RampOnOffDict;                    // 14
extern const guiElementDictPtr progsdict_RunTimeOnOffDict;                 // 15
extern const guiElementDictPtr progsdict_MinTimeOnOffDict;                 // 16
extern const guiElementDictPtr progsdict_MaxTimeOnOffDict;                 // 17
extern const guiElementDictPtr progsdict_VNKXOnOffDict;                    // 18
extern const guiElementDictPtr progsdict_SerialPrintOnOffDict;             // 19
extern const guiElementDictPtr progsdict_PressOkDict;                      // 20
extern const guiElementDictPtr progsdict_PressEscDict;                     // 21
extern const guiElementDictPtr progsdict_ErrorLevDict;                     // 22
extern const guiElementDictPtr progsdict_DefixAllowDict;                   // 23
extern const guiElementDictPtr progsdict_RotationDict;                     // 24
extern const guiElementDictPtr progsdict_RampDict;                         // 25
extern const guiElementDictPtr progsdict_RunTimeDict;                      // 26
extern const guiElementDictPtr progsdict_MinTimeDict;                      // 27
extern const guiElementDictPtr progsdict_MaxTimeDict;                      // 28
extern const guiElementDictPtr progsdict_PrevalingModeDict;                // 29
extern const guiElementDictPtr progsdict_PreValTimeDict;                   // 30
extern const guiElementDictPtr progsdict_PreValAngleDict;                  // 31
extern const guiElementDictPtr progsdict_RevSpeedDict;                     // 32
extern const guiElementDictPtr progsdict_RevTorqueDict;                    // 33
extern const guiElementDictPtr progsdict_PreTightModeDict;                 // 34
extern const guiElementDictPtr progsdict_PreTightTimeDict;                 // 35
extern const guiElementDictPtr progsdict_PreTightAngleDict;                // 36
extern const guiElementDictPtr progsdict_PreTightDelayDict;                // 37
extern const guiElementDictPtr progsdict_AutoRevModeDict;                  // 38
extern const guiElementDictPtr progsdict_AutoRevTimeDict;                  // 39
extern const guiElementDictPtr progsdict_AutoRevAngleDict;                 // 40
extern const guiElementDictPtr progsdict_AutoRevDelayDict;                 // 41
extern const guiElementDictPtr progsdict_SerialPrintValDict;               // 42
extern const guiElementDictPtr progsdict_PrgBarCodeDict;                   // 43
extern const guiElementDictPtr progsdict_PrgSocketDict;                    // 44
extern const guiElementDictPtr progsdict_NrScrewsDict;                     // 45
extern const guiElementDictPtr progsdict_DescProgDict;                     // 46
extern const guiElementDictPtr progsdict_CompensationDict;                 // 47
extern const guiElementDictPtr progsdict_RunningTorqueModeDict;            // 48
extern const guiElementDictPtr progsdict_RunningTorqueWindowMinTimeDict;   // 49
extern const guiElementDictPtr progsdict_RunningTorqueWindowMaxTimeDict;   // 50
extern const guiElementDictPtr progsdict_RunningTorqueWindowAngleMinDict;  // 51
extern const guiElementDictPtr progsdict_RunningTorqueWindowAngleMaxDict;  // 52
extern const guiElementDictPtr progsdict_RunningTorqueMinDict;             // 53
extern const guiElementDictPtr progsdict_RunningTorqueMaxDict;             // 54

// The 55 records in order; never reordered, shortened or extended.
extern const std::vector<guiElementDictPtr> progsdict_Dictionaries;
inline constexpr int progsdict_ParamsNum = 55;

// ---- Panel records (not in progsdict_Dictionaries; no index, no keyboard kind) ---------------
extern const std::vector<std::string> progsdict_chooseProgLblTxt;  // {"Choose Program"}
extern const guiElementDictPtr progsdict_chooseProgLbl;
extern const guiElementDictPtr progsdict_ScrewdriverLbl;
extern const guiElementDictPtr progsdict_ScrewdriverSerialLbl;
extern const guiElementDictPtr progsdict_ControllerVersionLbl;
extern const guiElementDictPtr progsdict_FatClLbl;
extern const guiElementDictPtr progsdict_ControllerMacAddrLbl;
extern const guiElementDictPtr progsdict_StationNameLbl;

// The selector's record carries no variable: the editor puts progs_CurrentProgramUpdVar into it.
extern const guiElementDictPtr progsdict_selectProgDict;
extern const guiElementDictPtr progsdict_ScrewdriverModelDict;
extern const guiElementDictPtr progsdict_ScrewdriverSerialDict;
extern const guiElementDictPtr progsdict_ControllerVersionDict;
extern const guiElementDictPtr progsdict_SFatCDict;
extern const guiElementDictPtr progsdict_ControllerMacAddrDict;
extern const guiElementDictPtr progsdict_StationNameDict;

// Running-torque mode values; read by nothing.
inline constexpr int PROGSDICT_RTMODE_OFF_INTVAL = 0;
inline constexpr int PROGSDICT_RTMODE_TIME_AVG_INTVAL = 1;
inline constexpr int PROGSDICT_RTMODE_TIME_PEAK_INTVAL = 2;
inline constexpr int PROGSDICT_RTMODE_ANGLE_AVG_INTVAL = 3;
inline constexpr int PROGSDICT_RTMODE_ANGLE_PEAK_INTVAL = 4;

// Makes one new value variable: gui::makeTkVar in the application, a gui::PlainVar in tests.
using progsdict_VarFactory = std::function<gui::ValueVarPtr()>;

// Completes the records once: a new variable for each of the six panel value records; for each
// parameter record a new variable holding its default, its keyboard kind (number pad for "Int"
// and "Float", disabled for "Values", full keyboard for "Text"), `index` = position, width 22
// ("SelectH") or 26, label width 25. Runs once: a later call changes nothing and returns false,
// so elements built on the first variables keep sharing them with the records. Main thread.
bool progsdict_InitModule(const progsdict_VarFactory& newVar);

// True when `ind` is the index of one of the eight torque records (0, 1, 2, 6, 9, 33, 53, 54);
// false for anything else, also before the set-up. Any thread.
bool progsdict_IsValATorque(long long ind);
