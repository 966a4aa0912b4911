/*
 * Checks the names in one field record against the widget-type and content-kind lists, the four
 * keyboard constants and the relief and anchor names listed here, and gives one message per fault.
 * A key left out of the record (no value) is no fault for the keyboard, relief and anchor keys.
 */
#include "record_check.h"

#include "gui/field_kinds.h"
#include "gui/keyboard_kinds.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace recordcheck {

namespace {

using gui::ContentKind;
using gui::WidgetType;

constexpr std::array<std::string_view, 6> kReliefs{"flat", "groove", "raised", "ridge", "solid", "sunken"};
constexpr std::array<std::string_view, 9> kAnchors{"n", "ne", "e", "se", "s", "sw", "w", "nw", "center"};

// Joins the names with ", " for a message; for a table of pairs it lists each pair's first, e.g.
// kReliefs gives "flat, groove, raised, ridge, solid, sunken".
template <class Names>
std::string listed(const Names& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ", ";
        if constexpr (requires { n.first; }) {
            out += n.first;
        } else {
            out += n;
        }
    }
    return out;
}

template <std::size_t N>
void checkName(std::vector<std::string>& faults, const std::optional<std::string>& value, const char* key,
               const std::array<std::string_view, N>& names) {
    // The match is exact and case-sensitive: "Flat" or "top" is reported.
    if (value && std::find(names.begin(), names.end(), *value) == names.end()) {
        faults.push_back(std::string(key) + " '" + *value + "' is none of " + listed(names));
    }
}

}  // namespace

std::vector<std::string> recordNameFaults(const guiElementDict& rec) {
    std::vector<std::string> faults;
    const auto type = gui::widgetTypeOf(rec.wdgType);
    if (type == WidgetType::Unknown) {
        faults.push_back("wdgType '" + *rec.wdgType + "' is none of " + listed(gui::kWidgetTypeNames));
    }
    if (gui::contentKindOf(rec.wdgContent) == ContentKind::Unknown) {
        faults.push_back("wdgContent '" + *rec.wdgContent + "' is none of " + listed(gui::kContentKindNames));
    }
    // A record marked onlyLabel needs no content kind even as an Entry or SelectH.
    if ((type == WidgetType::Entry || type == WidgetType::SelectH) && !rec.wdgContent &&
        !rec.onlyLabel.value_or(false)) {
        faults.push_back("wdgType '" + *rec.wdgType + "' needs a wdgContent");
    }
    if (rec.withKeyboard && *rec.withKeyboard != keyboard_QWERTY && *rec.withKeyboard != keyboard_NUMPAD &&
        *rec.withKeyboard != keyboard_DISABLED && *rec.withKeyboard != keyboard_NUMPAD_MULTIPOINT) {
        faults.push_back("withKeyboard " + std::to_string(*rec.withKeyboard) + " is no keyboard kind");
    }
    checkName(faults, rec.labelRelief, "labelRelief", kReliefs);
    checkName(faults, rec.reliefWdg, "reliefWdg", kReliefs);
    checkName(faults, rec.labelAnchor, "labelAnchor", kAnchors);
    return faults;
}

}  // namespace recordcheck
