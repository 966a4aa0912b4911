// The field element without its widgets: the attributes resolved from the field record, the
// limits, evaluation, arrow stepping and change tracking. No Tcl here; the view
// (wgui_GuiElement, gui/element.h) derives from this and shows what it holds.
#pragma once

#include "gui/field_kinds.h"
#include "gui/guielementdict.h"
#include "gui/number.h"
#include "gui/value_var.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gui/texts.h"

namespace gui {

// A linked limit whose text is not a number of the needed kind.
class LinkedLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an evaluation or an arrow press does to the value: the value to write, and the text of
// an error box (title kErrorTitle) to show before or after the write.
struct Outcome {
    std::optional<values::Value> write;
    std::optional<std::string> errorText;
    bool boxBeforeWrite = false;  // a text cut to its length: the box comes first
};

// Shows a modal error box and returns when it is dismissed.
using ErrorSink = std::function<void(const std::string& title, const std::string& text)>;

enum class Arrow { Dec, Inc };

// Text of a stored value as a script shows it: 7, 3.0, the text itself.
std::string valueText(const values::Value& v);

// Rounds to a field's decimals: 1 -> "%.1f", 2 -> "%.2f", anything else "%.3f", read back.
double roundDecimals(double v, long long decVals);

// The number a field's text holds for its content kind, or nothing when the text is no valid
// number. "Int": a whole number only ("+07" is 7, "7.0" is none). Any other kind: a decimal
// with an optional exponent ("2.5", ".5", "1e3", "-2.5E-1"). White space around the number is
// allowed; the empty text, hex, "inf", "nan" and values too large for a double are never valid.
std::optional<Number> readNumber(ContentKind content, std::string_view text);
bool validNumberText(ContentKind content, std::string_view text);
// The same with the kind by name.
std::optional<Number> readNumber(std::string_view content, std::string_view text);
bool validNumberText(std::string_view content, std::string_view text);

// Number of characters (UTF-8 code points) of a text, and its first n characters.
std::size_t charCount(std::string_view text);
std::string firstChars(std::string_view text, std::size_t n);

class ElementModel {
public:
    // Resolves every key the element reads, applying the defaults. Throws MissingKey when the
    // field is not a caption and has no updateVar. Writes nothing.
    explicit ElementModel(const guiElementDict& rec);

    // Every key the element reads, resolved: the names, types and defaults of guiElementDict's
    // list (gui/guielementdict.h). The value, limits and stepping keys may be changed by
    // owners at any time; every evaluation and arrow press reads them anew. `multiplier` is
    // kept for the owners; the element does not scale with it.
#define GUI_MODEL_KEY(type, key, member, def) type::value_type member;
#define GUI_MODEL_HELD(type, key) type key;
#define GUI_MODEL_NONE(type, key)
    GUIELEMENTDICT_KEYS(GUI_MODEL_KEY, GUI_MODEL_HELD, GUI_MODEL_NONE, GUI_MODEL_NONE)
#undef GUI_MODEL_KEY
#undef GUI_MODEL_HELD
#undef GUI_MODEL_NONE

    // The keys resolved by hand.
    std::optional<WidgetType> widgetType;  // wdgType; absent for a caption or without the key
    ValueVarPtr updateVar;                 // null only for a caption
    std::shared_ptr<OptionList> opts;
    std::optional<ContentKind> widgetContent;  // wdgContent, set while an "Entry" or "SelectH" is built

    // Change tracking.
    std::string currVal = "0";  // snapshot; "0" until the first one
    bool valChanged = false;

    // Puts `default` into updateVar (not for a caption).
    void writeDefault();
    // Reads wdgContent from the record (throws MissingKey when absent).
    void readContent(const guiElementDict& rec);

    // Effective limits: a linked side is the linked text plus its offset (Int content: a whole
    // number; otherwise a decimal, rounded to the decimals); else the static limit as held.
    // Throws LinkedLimitError when a linked text is not a number of the needed kind.
    std::optional<Number> effectiveMax() const;
    std::optional<Number> effectiveMin() const;

    bool validateNumStr(std::string_view text) const;

    // The evaluation of `text` (pure). Throws LinkedLimitError.
    Outcome evaluate(std::string_view text) const;
    // An arrow press on `text` (pure). Throws LinkedLimitError. An option field whose text is
    // none of its options steps to its first option (right arrow) or its last (left arrow).
    Outcome arrowStep(std::string_view text, Arrow arrow) const;

    // Evaluates updateVar and writes the result, showing any box through `showError`. Marks the
    // field changed when its text differs from the snapshot or the evaluation replaced it (a
    // number beyond a bound shows the bound); never clears the mark (resetValChanged does).
    void evaluateVar(const ErrorSink& showError);
    // An arrow press on updateVar: marks a number field changed, steps, writes.
    void stepVar(Arrow arrow, const ErrorSink& showError);

    // Change tracking on updateVar.
    bool getValChanged();
    void setValChanged() { valChanged = true; }
    void resetValChanged();
    void takeSnapshot();  // currVal = the text of updateVar

    bool isNumeric() const;

private:
    // updateVar, or std::logic_error for a caption (it has none).
    ValueVar& var() const;
    std::optional<Number> linkedLimit(const ValueVarPtr& var, const Number& offset, const char* side) const;
    Number roundIfFloat(const Number& n) const;
    std::optional<Number> keptWithin(const Number& v, const std::optional<Number>& min,
                                     const std::optional<Number>& max) const;
    Outcome resetToDefault(const std::optional<Number>& min, const std::optional<Number>& max) const;
};

// Writes an outcome into `var`, showing its box in the right order.
void applyOutcome(const Outcome& o, ValueVar& var, const ErrorSink& showError);

}  // namespace gui
