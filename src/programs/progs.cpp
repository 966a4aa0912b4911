/*
 * Holds the table of programs as value lists and moves values between them and the records' value
 * variables. A load turns each stored entry into the text its field shows, converting torques from
 * stored cNm x 10000 to the display unit. It also remembers, per record, the text it wrote and the
 * exact entry behind it, so a save of an untouched torque or text field stores that entry
 * unchanged instead of re-reading rounded text. The program on screen, the error box and the
 * focused-field evaluation all go through one installable editor pointer, which falls back to a
 * silent editor. The records' value variables must exist before the table is built, because each
 * program's constructor reads them.
 */
#include "programs/progs.h"

#include <utility>

#include "programs/progs_limits.h"

#include "values/diagnostics.h"
#include "values/parse.h"
#include "values/stored_value.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <variant>

std::vector<progs_ProgData> progs_Programs;
gui::ValueVarPtr progs_CurrentProgramUpdVar;
// Display-unit index, 0 (cNm) by default; loads and saves each read it once, and a load records it
// so a unit switch before the next save makes every torque field count as changed.
std::atomic<int> progs_TorqueLimitInd{0};

namespace {

// The editor on screen while none is installed: it only holds the program on screen.
class NoEditor final : public progs_Editor {
public:
    void showError(const std::string&, const std::string&) override {}
    void evaluateFocusedField() override {}
};
NoEditor g_noEditor;
// Never null: progs_SetEditor puts the silent editor in place of a null one, so every caller
// dereferences it without a check.
std::atomic<progs_Editor*> g_editor{&g_noEditor};

// What the last load wrote into a torque or text field, and the stored value it came from.
// A field still showing that text (in that unit) saves the stored value unchanged.
struct Loaded {
    // The variable's own text after setValue, which is what a later save reads back and compares.
    std::string text;
    values::Value stored;
    // Display unit at load time; the same text in another unit stands for a different torque.
    int unitInd;
};
// Indexed by record and shared by all programs: only the latest load counts, and each load resets
// every entry it shows.
std::array<std::optional<Loaded>, progsdict_ParamsNum> g_loaded;

// at() throws std::out_of_range for an index past the records.
const guiElementDict& record(std::size_t i) { return *progsdict_Dictionaries.at(i); }

// A record without a content kind yields an empty string, which matches no kind, so callers treat
// it as unknown.
std::string content(const guiElementDict& r) { return r.wdgContent.value_or(""); }

gui::ValueVar& varOf(const guiElementDict& r) {
    // The records get their variables from progsdict_InitModule; before that, any read or write of
    // a field lands here.
    if (!r.updateVar) throw std::logic_error("the program records have no value variables yet");
    return *r.updateVar;
}

std::string labelOf(const guiElementDict& r) {
    const std::string label = r.labelTxt.value_or("");
    // Only leading blanks are dropped; a label of blanks only is returned as it is.
    const auto first = label.find_first_not_of(' ');
    return first == std::string::npos ? label : label.substr(first);
}

bool isFiniteNumber(const values::Value& v) {
    // Integers always count; doubles only when finite; texts never.
    if (std::holds_alternative<long long>(v)) return true;
    if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d);
    return false;
}

double asDouble(const values::Value& v) {
    // Callers check first: a text would make std::get throw std::bad_variant_access.
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    return std::get<double>(v);
}

// A whole number held as an integer or as a whole double within range.
std::optional<long long> asWhole(const values::Value& v) {
    // Examples: 3.0 gives 3, 3.5 and NaN give nothing.
    if (const auto* i = std::get_if<long long>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        // The 9.0e18 bound keeps the cast below the largest long long (about 9.22e18), so 1e19
        // gives nothing instead of overflowing.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.0e18) return static_cast<long long>(*d);
    }
    return std::nullopt;
}

std::string shownText(const values::Value& v) {
    // Texts are quoted so a failure reason shows where the text starts and ends; numbers go
    // through toText.
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::string quoted = "\"";
        quoted += values::displayableText(*s);
        quoted += '"';
        return quoted;
    }
    return values::toText(v);
}

int unitCode(int unitInd) {
    // Any index outside 0..3, such as -1 or 4, falls back to cNm.
    return unitInd >= 0 && unitInd < static_cast<int>(progs_UnitMeasures.size())
               ? progs_UnitMeasures[static_cast<std::size_t>(unitInd)]
               : UTILITY_UNIT_CNM;
}

double torqueForDisplay(double cNm, int unitInd) {
    // Converts from cNm to the unit at unitInd and rounds to 2 decimals, so unit 0 shows 57.123 as
    // 57.12.
    return utility_approx_float(utility_conversion_FromTo(cNm, UTILITY_UNIT_CNM, unitCode(unitInd)), 2,
                                UTILITY_APPROX_ROUND);
}

}  // namespace

values::Value progs_DefaultShown(const guiElementDict& r, long long i, int unitInd) {
    // A missing default becomes an empty text; only finite torque defaults are converted, every
    // other default is returned as it is.
    const values::Value def = r.default_.value_or(values::Value(std::string()));
    if (content(r) == "Float" && progsdict_IsValATorque(i) && isFiniteNumber(def)) {
        return torqueForDisplay(asDouble(def), unitInd);
    }
    return def;
}

namespace {

// Entry i of a program built from field texts (program creation).
std::vector<values::Value> valuesFromTexts(int progNumber,
                                           const std::function<std::string(const guiElementDict&)>& text) {
    std::vector<values::Value> out;
    out.reserve(progsdict_Dictionaries.size());
    for (std::size_t i = 0; i < progsdict_Dictionaries.size(); ++i) {
        const guiElementDict& r = record(i);
        const std::string c = content(r);
        const std::string t = text(r);
        // Returns the error rather than throwing it, so each branch can throw it with its own
        // wording.
        const auto bad = [&](const char* what) {
            return std::runtime_error("program " + std::to_string(progNumber) + ", " + labelOf(r) + ": \"" + t + "\" " +
                                      what);
        };
        values::Value v{0LL};
        if (c == "Float") {
            const auto d = gui::readNumber("Float", t);
            if (!d) throw bad("is not a number");
            // The text is taken as cNm whatever the display unit, then multiplied by 10000.
            if (progsdict_IsValATorque(static_cast<long long>(i))) {
                v = progs_CombineTorqueVal(gui::toDouble(*d), static_cast<long long>(i));
            } else {
                v = values::roundTo(gui::toDouble(*d), 2);
            }
        } else if (c == "Int") {
            // Blanks around the number are allowed; anything else that does not parse as a whole
            // number is refused.
            const auto n = values::parseInt(values::trimSpace(t));
            if (!n) throw bad("is not a whole number");
            v = *n;
        } else if (c == "Text") {
            // Stored exactly as given, blanks included.
            v.emplace<std::string>(t);
        } else if (c == "Values") {
            const auto& opts = *gui::requireKey(r.opts, "opts");
            // Exact string match; the entry stores the option's position, not its text.
            const auto it = std::find(opts.begin(), opts.end(), t);
            if (it == opts.end()) throw bad("is none of its options");
            v = static_cast<long long>(it - opts.begin());
        } else {
            throw bad("has an unknown content kind");
        }
        // Description and screw count are replaced after their text was checked, so program 7 gets
        // "Program 7" and 7 screws whatever the fields held.
        if (r.index == progsdict_DescProgDict->index) {
            v.emplace<std::string>("Program " + std::to_string(progNumber));
        } else if (r.index == progsdict_NrScrewsDict->index) {
            v = static_cast<long long>(progNumber);
        }
        out.push_back(std::move(v));
    }
    return out;
}

std::string defaultText(const guiElementDict& r) {
    return values::toText(r.default_.value_or(values::Value(std::string())));
}

}  // namespace

// ---- Module state ---------------------------------------------------------------------------

void progs_CreatePrograms() {
    if (!progs_Programs.empty()) throw std::logic_error("the program table is already filled");
    // Built apart and moved in whole: if any program's constructor throws, the table stays empty
    // and a later call can try again.
    std::vector<progs_ProgData> table;
    table.reserve(progs_ProgramsNum);
    // Numbers run 1..64, so program N sits at position N - 1.
    for (int n = 1; n <= progs_ProgramsNum; ++n) table.emplace_back(n);
    progs_Programs = std::move(table);
}

void progs_InitData(const progsdict_VarFactory& newVar) {
    // Created once and set to 1; later calls keep the operator's selection.
    if (!progs_CurrentProgramUpdVar) {
        progs_CurrentProgramUpdVar = newVar();
        progs_CurrentProgramUpdVar->setNumber(1LL);
    }
    // Must run before the table is filled, since each program's constructor reads the records'
    // value variables.
    progsdict_InitModule(newVar);
    if (progs_Programs.empty()) progs_CreatePrograms();
}

std::optional<int> progs_CurrentProgramNumber() {
    if (!progs_CurrentProgramUpdVar) return std::nullopt;
    // Blanks around the number are allowed; " 12 " gives 12, while "65" or "abc" give nothing.
    const auto n = values::parseInt(values::trimSpace(progs_CurrentProgramUpdVar->get()));
    if (!n || *n < 1 || *n > progs_ProgramsNum) return std::nullopt;
    return static_cast<int>(*n);
}

int progs_ProgramOnScreen() { return g_editor.load()->programOnScreen(); }

void progs_SetProgramOnScreen(int number) { g_editor.load()->setProgramOnScreen(number); }

namespace {
progs_ProgData* programOnScreen() {
    const auto n = static_cast<std::size_t>(progs_ProgramOnScreen());
    // Null while the table is empty or shorter than the number on screen.
    return n >= 1 && n <= progs_Programs.size() ? &progs_Programs[n - 1] : nullptr;
}
}  // namespace

std::optional<int> progs_SaveProgramOnScreen(const progs_ParamElements& guiElements) {
    progs_ProgData* p = programOnScreen();
    if (p == nullptr) return std::nullopt;
    return p->SaveAllValues(guiElements);
}

bool progs_LoadProgramOnScreen(const progs_ParamElements& guiElements) {
    progs_ProgData* p = programOnScreen();
    if (p == nullptr) return false;
    p->LoadAllValues(guiElements);
    // Puts the selector's text back in step with the program now on screen.
    if (progs_CurrentProgramUpdVar) progs_CurrentProgramUpdVar->setNumber(static_cast<long long>(p->progNumber));
    return true;
}

// ---- Torque storage -------------------------------------------------------------------------

values::Value progs_CombineTorqueVal(const values::Value& val, long long valInd) {
    // A text is refused at any index, torque or not.
    if (std::holds_alternative<std::string>(val)) {
        throw std::invalid_argument("a torque needs a number, not the text \"" + std::get<std::string>(val) + "\"");
    }
    // Example: 12 cNm is stored as 120000.0; a whole number comes back as a double.
    if (progsdict_IsValATorque(valInd)) return asDouble(val) * 10000.0;
    return val;
}

values::Value progs_UncombineTorqueVal(const values::Value& value, long long valInd) {
    // Non-torque entries, texts included, pass through untouched.
    if (!progsdict_IsValATorque(valInd)) return value;
    if (std::holds_alternative<std::string>(value)) {
        throw std::invalid_argument("a stored torque needs a number, not the text \"" + std::get<std::string>(value) +
                                    "\"");
    }
    // Example: 120000 gives 12.0 cNm, whether stored as a whole number or a double.
    return asDouble(value) / 10000.0;
}

values::Value progs_GetTorqueValFromCombnined(const values::Value& value) { return value; }

// ---- Program --------------------------------------------------------------------------------

progs_ProgData::progs_ProgData(int number)
    : progNumber(number),
      valuesArray(valuesFromTexts(number, [](const guiElementDict& r) { return varOf(r).get(); })) {}

std::vector<progs_FieldText> progs_DisplayValues(const std::vector<values::Value>& valuesArray, int unitInd) {
    std::vector<progs_FieldText> out;
    out.reserve(progsdict_Dictionaries.size());
    // Walks the records, not the list: a short list makes the remaining records fail with "no
    // stored value", and entries past the records are ignored.
    for (std::size_t i = 0; i < progsdict_Dictionaries.size(); ++i) {
        const guiElementDict& r = record(i);
        const auto ind = static_cast<long long>(i);
        const std::string c = content(r);
        progs_FieldText f;
        // A failed entry still gets a value to write: the record's default in the display unit.
        const auto fail = [&](std::string why) {
            f.bad = true;
            f.reason = std::move(why);
            f.value = progs_DefaultShown(r, ind, unitInd);
        };
        if (i >= valuesArray.size()) {
            fail("no stored value");
            out.push_back(std::move(f));
            continue;
        }
        const values::Value& v = valuesArray[i];
        if (c == "Values") {
            const auto& opts = *gui::requireKey(r.opts, "opts");
            const auto pos = asWhole(v);
            // Position must be whole and inside the options: 2.0 counts as 2, while -1 or the
            // option count fail.
            if (pos && *pos >= 0 && *pos < static_cast<long long>(opts.size())) {
                f.value = opts[static_cast<std::size_t>(*pos)];
            } else {
                fail("option " + shownText(v) + " is not in its list");
            }
        } else if (c == "Float") {
            if (!isFiniteNumber(v)) {
                fail(shownText(v) + " is not a number");
            } else if (progsdict_IsValATorque(ind)) {
                // Back to cNm first: 120000 becomes 12 cNm, then converted to the display unit and
                // rounded to 2 decimals.
                f.value = torqueForDisplay(asDouble(v) / 10000.0, unitInd);
            } else {
                // Non-torque floats are rounded to the record's decimals, 0 when it sets none.
                f.value = gui::roundDecimals(asDouble(v), r.decVals.value_or(0));
            }
        } else if (c == "Text") {
            if (const auto* s = std::get_if<std::string>(&v)) {
                f.value = values::shownStoredText(*s);
            } else {
                fail(shownText(v) + " is not a text");
            }
        } else if (c == "Int") {
            if (const auto n = asWhole(v)) {
                // A whole double such as 4.0 shows as 4.
                f.value = *n;
            } else {
                fail(shownText(v) + " is not a whole number");
            }
        } else {
            fail("unknown content kind");
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<int> progs_ProgData::LoadAllValues(const progs_ParamElements& guiElements) {
    // From here on the fields belong to this program: the next save goes here.
    if (progNumber >= 1 && progNumber <= progs_ProgramsNum) progs_SetProgramOnScreen(progNumber);
    // Read once, so every shown torque and every remembered unit come from the same display unit.
    const int unitInd = progs_TorqueLimitInd.load();
    const std::vector<progs_FieldText> shown = progs_DisplayValues(valuesArray, unitInd);
    std::vector<int> badIndexes;
    std::string lines;
    std::string diag;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const guiElementDict& r = record(i);
        gui::ValueVar& var = varOf(r);
        // Every field is written, a bad one with its default.
        var.setValue(shown[i].value);
        const std::string c = content(r);
        const bool torque = c == "Float" && progsdict_IsValATorque(static_cast<long long>(i));
        // Only these fields can show text that differs from the entry they came from (converted
        // and rounded torques, displayed texts), so only they are remembered.
        const bool keepExact = c == "Text" || torque;
        // Cleared first, so nothing remembered from a previous load of any program can match.
        g_loaded[i].reset();
        // A bad field is not remembered, so a save reads the default it shows.
        if (shown[i].bad) {
            badIndexes.push_back(static_cast<int>(i));
            lines.append("\n").append(labelOf(r)).append(": ").append(shown[i].reason);
            diag += " [" + std::to_string(i) + "] " + labelOf(r) + ": " + shown[i].reason + ";";
        } else if (keepExact) {
            g_loaded[i] = Loaded{var.get(), valuesArray[i], unitInd};
        }
        // What the operator changes from here on is measured against what the load wrote.
        if (torque && i < guiElements.size() && guiElements[i] != nullptr) guiElements[i]->resetValChanged();
    }
    // All bad entries are reported together: one diagnostic line and one box per load.
    if (!badIndexes.empty()) {
        values::writeDiagnosticLine("LoadAllValues: program " + std::to_string(progNumber) +
                                    " holds values that cannot be shown:" + diag);
        progs_ShowError(gui::kErrorTitle, progs_UnshownValuesText(progNumber, lines));
    }
    return badIndexes;
}

int progs_ProgData::SaveValue(const guiElementDict& dictionary, gui::ElementModel* guiElement) {
    const long long ind = gui::requireKey(dictionary.index, "index");
    if (ind < 0 || ind >= progsdict_ParamsNum) {
        throw std::out_of_range("record index " + std::to_string(ind) + " is outside the value list");
    }
    const auto i = static_cast<std::size_t>(ind);
    // A short list grows with empty texts, so every record index has an entry to write.
    if (valuesArray.size() < progsdict_Dictionaries.size())
        valuesArray.resize(progsdict_Dictionaries.size(), std::string());
    const std::string c = content(dictionary);
    const std::string text = varOf(dictionary).get();
    const int unitInd = progs_TorqueLimitInd.load();
    const auto notNumber = [&]() {
        return progs_SaveError(static_cast<int>(ind), text,
                               "program " + std::to_string(progNumber) + ", " + labelOf(dictionary) + ": \"" + text +
                                   "\" is not a number");
    };
    std::optional<Loaded>& loaded = g_loaded[i];
    // A field counts as unchanged only with the same text in the same unit as the load.
    const bool unchanged = loaded && loaded->text == text && loaded->unitInd == unitInd;

    // An empty numeric field is refused: its index is returned and its entry keeps its old value.
    if ((c == "Int" || c == "Float") && values::trimSpace(text).empty()) return static_cast<int>(ind);

    if (c == "Float" && progsdict_IsValATorque(ind)) {
        // A torque loaded beyond the model's limits shows as a bound; once the operator changed
        // the field, that bound is what they set, even when the field shows the loaded text.
        const bool setAtBound = unchanged && guiElement != nullptr && guiElement->valChanged &&
                                !progs_TorqueWithinLimits(asDouble(loaded->stored) / 10000.0);
        // Restores the exact entry, so loading and saving without edits never drifts a torque
        // through rounding.
        if (unchanged && !setAtBound) {
            valuesArray[i] = loaded->stored;
        } else {
            const auto d = gui::readNumber("Float", text);
            if (!d) throw notNumber();
            // The text is read in the display unit, brought to cNm by progs_TorqueToStore and
            // multiplied by 10000.
            valuesArray[i] = progs_CombineTorqueVal(progs_TorqueToStore(gui::toDouble(*d), unitInd), ind);
            // The text on screen now stands for the limit: a later save keeps it.
            if (setAtBound) loaded->stored = valuesArray[i];
        }
        // Reset after every torque save, changed or not, so the next change is measured from this
        // save.
        if (guiElement != nullptr) guiElement->resetValChanged();
    } else if (c == "Float") {
        // A float record without decimals stores nothing here; its entry keeps its old value.
        if (dictionary.decVals) {
            const auto d = gui::readNumber("Float", text);
            if (!d) throw notNumber();
            valuesArray[i] = gui::roundDecimals(gui::toDouble(*d), *dictionary.decVals);
        }
    } else if (c == "Int") {
        const auto n = gui::readNumber("Int", text);
        if (!n) throw notNumber();
        // The "Int" reading is held as a long long.
        valuesArray[i] = std::get<long long>(*n);
    } else if (c == "Text") {
        // An unchanged text keeps its exact entry, which may differ from what the field displays.
        valuesArray[i] = unchanged ? loaded->stored : values::Value(text);
    } else if (c == "Values") {
        const auto& opts = *gui::requireKey(dictionary.opts, "opts");
        const auto it = std::find(opts.begin(), opts.end(), text);
        // A text matching no option is refused: its index is returned and the entry is untouched.
        if (it == opts.end()) return static_cast<int>(ind);
        valuesArray[i] = static_cast<long long>(it - opts.begin());
    }
    return progs_SaveValueOk;
}

std::string progs_SaveFailedText(const progs_SaveError& error) {
    std::string label;
    if (error.index() >= 0 && error.index() < progsdict_ParamsNum) {
        label = labelOf(record(static_cast<std::size_t>(error.index())));
        // The label is cut at its first '[' and trimmed, so "Torque [cNm]" becomes "Torque"; an
        // index outside the records or an empty label gives "a field".
        label = label.substr(0, label.find('['));
        label = std::string(values::trimSpace(label));
    }
    return "Invalid value in " + (label.empty() ? std::string("a field") : label) + ": \"" + error.text() +
           "\" is not a number.\nSave Current Program failed.";
}

std::string progs_UnshownValuesText(int progNumber, const std::string& lines) {
    // Each line already starts with a newline, so the reasons follow the heading one per line.
    return "Program " + std::to_string(progNumber) + " holds values that cannot be shown:" + lines +
           "\nThese fields show their default values.";
}

int progs_ProgData::SaveAllValues(const progs_ParamElements& guiElements) {
    // Runs before any field is read, so a value still being typed is corrected before it is
    // stored.
    progs_EvaluateFocusedField();
    int status = progs_SaveValueOk;
    for (std::size_t i = 0; i < progsdict_Dictionaries.size(); ++i) {
        gui::ElementModel* elem = i < guiElements.size() ? guiElements[i] : nullptr;
        // A refused field does not stop the loop and only the first refusal is kept; a
        // progs_SaveError leaves this loop at once, with the fields before it already stored.
        const int s = SaveValue(record(i), elem);
        if (s != progs_SaveValueOk && status == progs_SaveValueOk) status = s;
    }
    return status;
}

// ---- Checks ---------------------------------------------------------------------------------

std::string progs_BarcodeKey(const values::Value& entry) {
    const auto* s = std::get_if<std::string>(&entry);
    // Non-text entries have no bar code.
    if (s == nullptr) return {};
    // Only trailing NULs are stripped; a text of NULs only gives an empty key, meaning no bar
    // code.
    const auto end = s->find_last_not_of('\0');
    return end == std::string::npos ? std::string() : s->substr(0, end + 1);
}

std::vector<int> progs_PrgBarcode_Check() {
    const auto at = static_cast<std::size_t>(gui::requireKey(progsdict_PrgBarCodeDict->index, "index"));
    std::vector<std::pair<std::string, int>> found;
    // Bounded by both the table size and 64, so a table not yet filled gives no matches.
    const std::size_t count = std::min<std::size_t>(progs_Programs.size(), progs_ProgramsNum);
    for (std::size_t p = 0; p < count; ++p) {
        const auto& values = progs_Programs[p].valuesArray;
        // A program whose list is too short for the bar-code entry is skipped.
        if (at >= values.size()) continue;
        std::string key = progs_BarcodeKey(values[at]);
        if (!key.empty()) found.emplace_back(std::move(key), static_cast<int>(p) + 1);
    }
    std::set<int> matched;
    // Compares every pair; the set keeps each program once, so programs 3, 9 and 12 sharing one
    // code give 3, 9 and 12.
    for (std::size_t x = 0; x < found.size(); ++x) {
        for (std::size_t y = x + 1; y < found.size(); ++y) {
            if (found[x].first == found[y].first) {
                matched.insert(found[x].second);
                matched.insert(found[y].second);
            }
        }
    }
    // A std::set iterates in ascending order, so the numbers come out sorted.
    return {matched.begin(), matched.end()};
}

std::vector<int> progs_PrgSocket_Check() { return {}; }

// Built from the default texts, so the description and screw count still become "Program N" and N;
// a default that does not read as its kind throws std::runtime_error.
std::vector<values::Value> progs_DefaultValues(int progNumber) { return valuesFromTexts(progNumber, defaultText); }

void progs_ResetToDefaultData() {
    std::vector<std::vector<values::Value>> dropped;
    for (int n = 1; n <= progs_ProgramsNum; ++n) dropped.push_back(valuesFromTexts(n, defaultText));
}

// ---- The editor on screen -------------------------------------------------------------------

void progs_Editor::setProgramOnScreen(int number) {
    if (number < 1 || number > progs_ProgramsNum) {
        throw std::out_of_range("program " + std::to_string(number) + " is outside 1.." +
                                std::to_string(progs_ProgramsNum));
    }
    // Atomic, so another thread may read it through programOnScreen at any time.
    programOnScreen_ = number;
}

progs_Editor* progs_SetEditor(progs_Editor* editor) {
    // A null editor is replaced by the silent one, which keeps g_editor from ever being null.
    progs_Editor* next = editor ? editor : &g_noEditor;
    progs_Editor* previous = g_editor.load();
    // The new editor takes over the number on screen: if program 5 is on screen, the new editor
    // (or the silent one) shows 5; installing the same editor again changes nothing.
    if (next != previous) next->setProgramOnScreen(previous->programOnScreen());
    g_editor = next;
    // The silent editor is never handed out; the caller gets null instead.
    return previous == &g_noEditor ? nullptr : previous;
}

// Without an installed editor the silent one receives this and shows nothing.
void progs_ShowError(const std::string& title, const std::string& text) { g_editor.load()->showError(title, text); }

void progs_EvaluateFocusedField() { g_editor.load()->evaluateFocusedField(); }
