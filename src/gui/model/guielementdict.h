// The description record of one editor field.
//
// Every key is optional: a key that is absent, or present without a value (an empty optional or
// a null pointer), takes the element's default. The record is shared by reference: editors, the
// element and the transfer hold the same std::shared_ptr<guiElementDict>, and the linked objects
// inside it (option list, value variables, callback) are shared pointers too, so everybody sees
// the very same objects. The element never changes a record.
#pragma once

#include "gui/model/number.h"
#include "gui/model/value_var.h"
#include "values/stored_value.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gui {

// What the triggering Tk event of an evaluation carries (the element's own events).
struct EvalEvent {
    std::string widget;  // %W
    std::string keysym;  // %K, empty for events without a key
    std::string type;    // %T as text ("2" key press, "3" key release, "10" focus out ...)
};

using AfterEvalCallback = std::function<void(const EvalEvent&)>;
using OptionList = std::vector<std::string>;

// A key that a reader needs is missing from a record.
class MissingKey : public std::runtime_error {
public:
    explicit MissingKey(const std::string& key)
        : std::runtime_error("missing key '" + key + "' in the field record"), key_(key) {}
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

// For readers outside the element, which apply no default: the key's value or MissingKey.
template <class T>
const T& requireKey(const std::optional<T>& v, const char* key) {
    if (!v) throw MissingKey(key);
    return *v;
}
template <class T>
const std::shared_ptr<T>& requireKey(const std::shared_ptr<T>& v, const char* key) {
    if (!v) throw MissingKey(key);
    return v;
}

}  // namespace gui

struct guiElementDict {
    // Look and place.
    std::optional<std::string> wdgName;
    std::optional<long long> colSpanLabel;
    std::optional<long long> rowSpanLabel;
    std::optional<std::string> bgLabel;
    std::optional<std::string> fgLabel;
    std::optional<long long> borderWidthLabel;
    std::optional<long long> padXLabel;
    std::optional<long long> padYLabel;
    std::optional<long long> labelWidth;
    std::optional<std::string> labelRelief;
    std::optional<std::string> labelAnchor;
    std::optional<std::string> labelTxt;
    std::optional<std::string> fontLabel;
    std::optional<bool> withLabel;
    std::optional<bool> onlyLabel;
    std::optional<long long> colSpanWdg;
    std::optional<long long> rowSpanWdg;
    std::optional<std::string> bgWdg;
    std::optional<std::string> fgWdg;
    std::optional<long long> borderWidthWdg;
    std::optional<long long> padXWdg;
    std::optional<long long> padYWdg;
    std::optional<long long> widthWdg;
    std::optional<long long> heightWdg;
    std::optional<std::string> reliefWdg;
    std::optional<std::string> activeBgWdg;
    std::optional<std::string> activeFgWdg;
    std::optional<std::string> imageWdg;  // name of a Tk image
    std::optional<std::string> fontWdg;
    std::optional<values::Value> default_;  // the key `default`
    std::optional<std::string> txtWdg;
    std::optional<std::string> disabledBg;
    std::optional<std::string> btnsBg;
    std::optional<std::string> btnsActBg;
    std::optional<long long> btnsWidths;
    std::optional<long long> btnsHeight;
    std::optional<long long> btnEnterWidth;
    std::optional<bool> withEnter;
    std::optional<int> withKeyboard;  // keyboard kind (gui/model/keyboard_kinds.h)
    std::optional<std::string> wdgType;

    // Value, limits and stepping.
    gui::ValueVarPtr updateVar;
    gui::ValueVarPtr maxUpdateVar;
    std::optional<gui::Number> maxVal;
    gui::ValueVarPtr minUpdateVar;
    std::optional<gui::Number> minVal;
    std::optional<gui::Number> step;
    std::shared_ptr<gui::OptionList> opts;
    std::optional<long long> decVals;
    std::optional<gui::Number> multiplier;
    std::optional<gui::Number> upperLimitStep;
    std::optional<gui::Number> lowerLimitStep;
    std::shared_ptr<gui::AfterEvalCallback> afterEvalCB;
    std::optional<long long> NoDefaultCB;
    std::optional<std::string> wdgContent;

    // Read by editors, stores and the transfer, never by the element.
    std::optional<long long> index;
    std::optional<long long> span;
    std::optional<long long> bit;
    std::optional<long long> eepByteSpan;

    // Carried by some records and read by nobody; they change nothing.
    std::optional<long long> eepSpan;
    std::optional<values::Value> fullPrecisionVal;
    gui::ValueVarPtr labelTxtVar;
    std::optional<long long> widthLabel;
    std::optional<long long> heidghtWdg;
    std::optional<std::string> btnActBg;
};

using guiElementDictPtr = std::shared_ptr<guiElementDict>;
