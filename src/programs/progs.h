#pragma once
// The program table: 64 programs, each a value list of 55 entries in record order
// (progsdict.h), the torque storage form, loading a program into the fields and saving it
// back, and the bar-code and socket checks. Plain C++: no Tcl.
//
// Stored forms (values::Value keeps the kind):
//   torque (progsdict_IsValATorque)  double cNm x 10000.0, not rounded (0.57 -> 5699.999999999999);
//                                    a download stores whole numbers, readers accept both
//   other "Float"                    double in its own unit
//   "Int"                            long long
//   "Values"                         long long, 0-based position in the record's opts
//   "Text"                           std::string as typed or as downloaded (may carry NULs)
//
// Threads: main thread only. A transfer worker reaches the table through the configuration
// owner (app/configuration.h), on the main thread through tk::MainThread::invoke.

#include "gui/element_model.h"
#include "programs/progsdict.h"
#include "programs/texts.h"
#include "values/stored_value.h"

#include <array>
#include <chrono>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "values/utility.h"

// The pause after the program on screen is saved (before a pop-up opens, during an upload).
inline constexpr std::chrono::milliseconds progs_SavePause{50};
inline constexpr int progs_ProgramsNum = 64;
// Status of a save: every field stored. Any other status is a parameter index 0..54.
inline constexpr int progs_SaveValueOk = 100;
// Display-unit index (progs_TorqueLimitInd) to unit code.
inline constexpr std::array<int, 4> progs_UnitMeasures = {UTILITY_UNIT_CNM, UTILITY_UNIT_KGFCM, UTILITY_UNIT_LBFIN,
                                                          UTILITY_UNIT_OZIN};

// The editor's parameter fields in record order (element k belongs to record k). An element
// may be null; an empty list is allowed where an operation does not need the elements.
using progs_ParamElements = std::vector<gui::ElementModel*>;

// A numeric field whose text is not a number: the save stops there (fields before it are stored).
class progs_SaveError : public std::runtime_error {
public:
    progs_SaveError(int index, std::string text, const std::string& what)
        : std::runtime_error(what), index_(index), text_(std::move(text)) {}
    int index() const { return index_; }
    // The field's text that is not a number.
    const std::string& text() const { return text_; }

private:
    int index_;
    std::string text_;
};

class progs_ProgData {
public:
    // Program `progNumber` (1..64) from the texts the records' value variables hold now (the
    // defaults right after the set-up), with its own description "Program N" and N screws.
    // Throws std::runtime_error when a text does not read as its kind or option.
    explicit progs_ProgData(int progNumber);

    // Shows the program in the fields: writes every record's value variable, torques converted
    // to the display unit and rounded to 2 decimals. The whole list is checked first; a bad
    // entry (option position past its list, a text where a number belongs, a missing entry)
    // shows the record's default, writes one diagnostic line and the operator gets one "Error"
    // box naming the program and the parameters. The value list itself is never changed.
    // Returns the indexes of the bad entries (empty when all were good). The torque fields among
    // `guiElements` (any may be null) get resetValChanged. This program becomes the program on
    // screen (progs_ProgramOnScreen). Main thread.
    std::vector<int> LoadAllValues(const progs_ParamElements& guiElements = {});

    // Stores the field of one record into its entry. Returns progs_SaveValueOk, or the record's
    // index when its numeric field is empty or its option text is none of its options (nothing
    // stored then). A torque or text field whose text is still the one the last load wrote (in
    // the same unit) keeps the value it was loaded from exactly, unless it is a torque loaded
    // beyond the model's limits whose guiElement the operator changed (valChanged): that one, like
    // any changed torque, is read in the display unit and stored as cNm x 10000, at a shown bound
    // of the model's limits as the limit itself (progs_TorqueToStore, progs_limits.h). Throws
    // progs_SaveError for a numeric text that is not a number. After a torque is stored,
    // guiElement (may be null) gets resetValChanged.
    int SaveValue(const guiElementDict& dictionary, gui::ElementModel* guiElement);

    // Evaluates the focused field first (progs_EvaluateFocusedField), then SaveValue for the 55
    // records in order, going on after a refused field. Returns progs_SaveValueOk or the index
    // of the first refused field. Throws progs_SaveError as SaveValue does. Main thread.
    int SaveAllValues(const progs_ParamElements& guiElements = {});

    int progNumber;
    std::vector<values::Value> valuesArray;
};

// ---- Module state ---------------------------------------------------------------------------

// Program N at position N - 1; filled once by progs_CreatePrograms.
extern std::vector<progs_ProgData> progs_Programs;
// Number of the program on screen as text, shared with the program selector. Null until the
// editor (or progs_InitData) creates it.
extern gui::ValueVarPtr progs_CurrentProgramUpdVar;
// Display unit 0 cNm, 1 kgf.cm, 2 lbf.in, 3 in.oz. Outside this module written only through
// the configuration owner (app/configuration.h).
extern std::atomic<int> progs_TorqueLimitInd;

// Appends programs 1..64 to the empty table. Throws std::logic_error when it is not empty.
void progs_CreatePrograms();

// The editor's start-up in one call: creates progs_CurrentProgramUpdVar, runs
// progsdict_InitModule and fills the table. Runs once; later calls change nothing. Main thread.
void progs_InitData(const progsdict_VarFactory& newVar);

// ---- The program on screen ------------------------------------------------------------------
// The selector's text (progs_CurrentProgramUpdVar) is only what the operator asks to see: it can
// hold a number being typed, or one the selector's own evaluation changed. The program whose
// values the fields show is kept apart, by the editor on screen (progs_Editor, below): every
// LoadAllValues of a program of the table makes it the program on screen, and every save of the
// fields goes into it, whatever the selector's text says. Program 1 until the first load.

// Number (1..64) of the program on screen, as the editor on screen holds it. Any thread.
int progs_ProgramOnScreen();
// Marks `number` as the program on screen (LoadAllValues does this itself). Throws
// std::out_of_range outside 1..64.
void progs_SetProgramOnScreen(int number);

// The number in progs_CurrentProgramUpdVar when it is a whole number 1..64, else nothing: the
// program the selector asks for, not necessarily the one on screen.
std::optional<int> progs_CurrentProgramNumber();

// Saves the fields into the program on screen (SaveAllValues, so the focused field is evaluated
// first) and returns its status; nothing only when the table is not filled. The selector's text
// plays no part. What the shell and the upload call; a worker calls it through
// tk::MainThread::invoke.
std::optional<int> progs_SaveProgramOnScreen(const progs_ParamElements& guiElements = {});
// Loads the program on screen into the fields again and writes its number into the selector;
// false only when the table is not filled. Main thread.
bool progs_LoadProgramOnScreen(const progs_ParamElements& guiElements = {});

// ---- Torque storage -------------------------------------------------------------------------

// Torque index: val (cNm) as a double times 10000.0, not rounded; other index: val unchanged.
// Throws std::invalid_argument when val is a text.
values::Value progs_CombineTorqueVal(const values::Value& val, long long valInd);
// Torque index: value as a double divided by 10000.0 (cNm); other index: value unchanged.
// Throws std::invalid_argument for a text at a torque index.
values::Value progs_UncombineTorqueVal(const values::Value& value, long long valInd);
values::Value progs_GetTorqueValFromCombnined(const values::Value& value);

// ---- Display texts --------------------------------------------------------------------------

// What a load writes into one field, worked out without writing anything.
struct progs_FieldText {
    values::Value value;  // written with ValueVar::setValue
    bool bad = false;     // the entry could not be shown: value is the record's default
    std::string reason;   // why, for the diagnostic line and the box
};
// The record's default as its field shows it in the display unit `unitInd` (torque defaults
// are held in cNm); record i sits at position i.
values::Value progs_DefaultShown(const guiElementDict& r, long long i, int unitInd);
// The 55 field values of a value list in the display unit `unitInd` (0..3; others as cNm).
std::vector<progs_FieldText> progs_DisplayValues(const std::vector<values::Value>& valuesArray, int unitInd);

// ---- Checks ---------------------------------------------------------------------------------

// A bar code without its trailing NULs; empty means no bar code. Blanks count.
std::string progs_BarcodeKey(const values::Value& entry);
// Numbers (ascending) of the programs whose bar code is also another program's.
std::vector<int> progs_PrgBarcode_Check();
// The switch-box socket check: it compares nothing and always returns an empty list.
std::vector<int> progs_PrgSocket_Check();
// Builds 64 default programs into a list of its own and drops it; the table stays as it is.
void progs_ResetToDefaultData();
// The value list of program `progNumber` (1..64) as the records' defaults make it.
std::vector<values::Value> progs_DefaultValues(int progNumber);

// ---- The editor on screen -------------------------------------------------------------------
// What the plain program table asks of the editor that shows it, in one interface: which program
// its fields show (the program on screen), its error box and the evaluation of the field that has
// the keyboard focus. The editor's view installs itself for as long as its fields stand
// (progs_ViewHooks); without one, a silent one holds the program on screen, no box is shown and
// nothing is evaluated. Installing an editor hands the program on screen over to it.
class progs_Editor {
public:
    progs_Editor() = default;
    virtual ~progs_Editor() = default;
    progs_Editor(const progs_Editor&) = delete;
    progs_Editor& operator=(const progs_Editor&) = delete;

    // Number (1..64) of the program on screen. Any thread.
    int programOnScreen() const { return programOnScreen_.load(); }
    // Throws std::out_of_range outside 1..64.
    void setProgramOnScreen(int number);

    // A modal error box (title, text).
    virtual void showError(const std::string& title, const std::string& text) = 0;
    // Evaluates the field that has the keyboard focus against its limits, so a value still
    // being typed is corrected before anything is saved. Every save of the program on screen
    // goes through it (SaveAllValues calls it). Main thread.
    virtual void evaluateFocusedField() = 0;

private:
    std::atomic<int> programOnScreen_{1};
};
// Installs the editor on screen (null: none), hands it the program on screen, and returns the one
// it replaces (null: none).
progs_Editor* progs_SetEditor(progs_Editor* editor);
// Through the editor on screen; nothing without one.
void progs_ShowError(const std::string& title, const std::string& text);
void progs_EvaluateFocusedField();
