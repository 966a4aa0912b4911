// The description record of one editor field.
//
// Every key is optional: a key that is absent, or present without a value (an empty optional or
// a null pointer), takes the element's default. The record is shared by reference: editors, the
// element and the transfer hold the same std::shared_ptr<guiElementDict>, and the linked objects
// inside it (option list, value variables, callback) are shared pointers too, so everybody sees
// the very same objects. The element never changes a record.
#pragma once

#include "gui/number.h"
#include "gui/value_var.h"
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

// Every key of a field record, once, in the record's order. The record's members, the resolved
// members of gui::ElementModel and their defaults all come from this list, so a key is added in
// one line. Each entry gives the record's member type and name:
//   GUI_KEY(type, key, member, default): the model holds `member` (the value type), `default`
//       when the key is absent; a default may name a member resolved above it.
//   GUI_HELD(type, key): the model holds the record's value as it is (absent stays absent).
//   GUI_OWN(type, key): the model resolves it by hand (ElementModel's constructor).
//   GUI_UNREAD(type, key): read by editors, stores and the transfer, or by nobody; the element
//       never reads it.
// Comments inside the list are /* */: a // comment would swallow the line continuation.
#define GUIELEMENTDICT_KEYS(GUI_KEY, GUI_HELD, GUI_OWN, GUI_UNREAD)                                  \
    /* Look and place. */                                                                            \
    GUI_KEY(std::optional<std::string>, wdgName, wdgName, "")                                        \
    GUI_KEY(std::optional<long long>, colSpanLabel, colSpanLabel, 1LL)                               \
    GUI_KEY(std::optional<long long>, rowSpanLabel, rowSpanLabel, 1LL)                               \
    GUI_KEY(std::optional<std::string>, bgLabel, bgLabel, "white")                                   \
    GUI_KEY(std::optional<std::string>, fgLabel, fgLabel, "black")                                   \
    GUI_KEY(std::optional<long long>, borderWidthLabel, borderWidthLabel, 1LL)                       \
    GUI_KEY(std::optional<long long>, padXLabel, padXLabel, 1LL)                                     \
    GUI_KEY(std::optional<long long>, padYLabel, padYLabel, 1LL)                                     \
    GUI_KEY(std::optional<long long>, labelWidth, labelWidth, 15LL)                                  \
    GUI_KEY(std::optional<std::string>, labelRelief, labelRelief, "solid")                           \
    GUI_KEY(std::optional<std::string>, labelAnchor, labelAnchor, "w")                               \
    GUI_KEY(std::optional<std::string>, labelTxt, labelTxt, "")                                      \
    GUI_KEY(std::optional<std::string>, fontLabel, fontLabel, "Calibri 12")                          \
    GUI_KEY(std::optional<bool>, withLabel, withLabel, false)                                        \
    GUI_KEY(std::optional<bool>, onlyLabel, onlyLabel, false)                                        \
    GUI_KEY(std::optional<long long>, colSpanWdg, colSpanWdg, 1LL)                                   \
    GUI_KEY(std::optional<long long>, rowSpanWdg, rowSpanWdg, 1LL)                                   \
    GUI_KEY(std::optional<std::string>, bgWdg, bgWdg, "white")                                       \
    GUI_KEY(std::optional<std::string>, fgWdg, fgWdg, "black")                                       \
    GUI_KEY(std::optional<long long>, borderWidthWdg, borderWidthWdg, 1LL)                           \
    GUI_KEY(std::optional<long long>, padXWdg, padXWdg, 1LL)                                         \
    GUI_KEY(std::optional<long long>, padYWdg, padYWdg, 1LL)                                         \
    GUI_KEY(std::optional<long long>, widthWdg, widthWdg, 15LL)                                      \
    GUI_KEY(std::optional<long long>, heightWdg, heightWdg, 15LL)                                    \
    GUI_KEY(std::optional<std::string>, reliefWdg, reliefWdg, "solid")                               \
    GUI_KEY(std::optional<std::string>, activeBgWdg, activeBgWdg, "grey")                            \
    GUI_KEY(std::optional<std::string>, activeFgWdg, activeFgWdg, "black")                           \
    GUI_HELD(std::optional<std::string>, imageWdg) /* name of a Tk image */                          \
    GUI_KEY(std::optional<std::string>, fontWdg, fontWdg, "Calibri 12")                              \
    GUI_KEY(std::optional<values::Value>, default_, default_, std::string()) /* the key `default` */ \
    GUI_KEY(std::optional<std::string>, txtWdg, txtWdg, "")                                          \
    GUI_KEY(std::optional<std::string>, disabledBg, disabledBg, "lightgray")                         \
    GUI_KEY(std::optional<std::string>, btnsBg, btnsBg, bgLabel)                                     \
    GUI_KEY(std::optional<std::string>, btnsActBg, btnsActBg, activeBgWdg)                           \
    GUI_KEY(std::optional<long long>, btnsWidths, btnsWidth, 20LL)                                   \
    GUI_KEY(std::optional<long long>, btnsHeight, btnsHeight, 18LL)                                  \
    GUI_KEY(std::optional<long long>, btnEnterWidth, btnEnterWidth, 34LL)                            \
    GUI_KEY(std::optional<bool>, withEnter, withEnter, false)                                        \
    GUI_HELD(std::optional<int>, withKeyboard)   /* keyboard kind (gui/keyboard_kinds.h) */          \
    GUI_OWN(std::optional<std::string>, wdgType) /* widgetType, not for a caption */                 \
    /* Value, limits and stepping. */                                                                \
    GUI_OWN(gui::ValueVarPtr, updateVar) /* required but for a caption */                            \
    GUI_HELD(gui::ValueVarPtr, maxUpdateVar)                                                         \
    GUI_HELD(std::optional<gui::Number>, maxVal)                                                     \
    GUI_HELD(gui::ValueVarPtr, minUpdateVar)                                                         \
    GUI_HELD(std::optional<gui::Number>, minVal)                                                     \
    GUI_KEY(std::optional<gui::Number>, step, step, 1LL)                                             \
    GUI_OWN(std::shared_ptr<gui::OptionList>, opts) /* else a fresh default list */                  \
    GUI_KEY(std::optional<long long>, decVals, decVals, 1LL)                                         \
    GUI_KEY(std::optional<gui::Number>, multiplier, multiplier, 1LL)                                 \
    GUI_KEY(std::optional<gui::Number>, upperLimitStep, upperLimitStep, 0LL)                         \
    GUI_KEY(std::optional<gui::Number>, lowerLimitStep, lowerLimitStep, 0LL)                         \
    GUI_HELD(std::shared_ptr<gui::AfterEvalCallback>, afterEvalCB)                                   \
    GUI_KEY(std::optional<long long>, NoDefaultCB, NoDefaultCB, 0LL)                                 \
    GUI_OWN(std::optional<std::string>, wdgContent) /* widgetContent, read while built */            \
    /* Read by editors, stores and the transfer, never by the element. */                            \
    GUI_UNREAD(std::optional<long long>, index)                                                      \
    GUI_UNREAD(std::optional<long long>, span)                                                       \
    GUI_UNREAD(std::optional<long long>, bit)                                                        \
    GUI_UNREAD(std::optional<long long>, eepByteSpan)                                                \
    /* Carried by some records and read by nobody; they change nothing. */                           \
    GUI_UNREAD(std::optional<long long>, eepSpan)                                                    \
    GUI_UNREAD(std::optional<values::Value>, fullPrecisionVal)                                       \
    GUI_UNREAD(gui::ValueVarPtr, labelTxtVar)                                                        \
    GUI_UNREAD(std::optional<long long>, widthLabel)                                                 \
    GUI_UNREAD(std::optional<long long>, heidghtWdg)                                                 \
    GUI_UNREAD(std::optional<std::string>, btnActBg)

#define GUIELEMENTDICT_KEY_MEMBER(type, key, member, def) type key;
#define GUIELEMENTDICT_PLAIN_MEMBER(type, key) type key;
struct guiElementDict {
    GUIELEMENTDICT_KEYS(GUIELEMENTDICT_KEY_MEMBER, GUIELEMENTDICT_PLAIN_MEMBER, GUIELEMENTDICT_PLAIN_MEMBER,
                        GUIELEMENTDICT_PLAIN_MEMBER)
};
#undef GUIELEMENTDICT_KEY_MEMBER
#undef GUIELEMENTDICT_PLAIN_MEMBER

using guiElementDictPtr = std::shared_ptr<guiElementDict>;
