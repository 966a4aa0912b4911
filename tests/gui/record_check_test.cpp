// The check of a field record's names (tests/support/record_check.h) that the tables of every
// module's records are held to.
#include "gui/keyboard_kinds.h"
#include "record_check.h"
#include "record_table_check.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the smallest record with a widget type and an optional content. A null content leaves
// wdgContent unset, which is not the same as an empty string.
guiElementDict sound(const char* type, const char* content) {
    guiElementDict r;
    r.wdgType = type;
    if (content) r.wdgContent = content;
    return r;
}

// recordNameFaults returns one message per bad name, in a fixed order, and an empty vector for a
// record that passes. SelectH needs a content, but DropDown and an only-label caption do not.
// "sunk" is refused although "sunken" is allowed, and 4 is refused as a keyboard kind.
TEST(RecordCheck, NamesThatTheElementDoesNotKnow) {
    struct Case {
        const char* what;
        guiElementDict rec;
        std::vector<std::string> faults;
    };
    guiElementDict keyboard = sound("Entry", "Int");
    keyboard.withKeyboard = 4;
    guiElementDict look = sound("Fixed", nullptr);
    look.labelRelief = "sunk";
    // A valid relief on the widget, so only the label's relief and anchor produce messages, relief
    // first.
    look.reliefWdg = "groove";
    look.labelAnchor = "left";
    guiElementDict caption;
    caption.onlyLabel = true;
    caption.wdgType = "Entry";
    const std::vector<Case> cases{
        {"sound entry", sound("Entry", "Float"), {}},
        {"sound drop-down, no content", sound("DropDown", nullptr), {}},
        {"content on a drop-down is fine", sound("DropDown", "Int"), {}},
        {"caption needs no content", caption, {}},
        {"every keyboard kind",
         [] {
             guiElementDict r = sound("SelectH", "Values");
             r.withKeyboard = keyboard_NUMPAD_MULTIPOINT;
             return r;
         }(),
         {}},
        {"unknown type",
         sound("Slider", nullptr),
         {"wdgType 'Slider' is none of Entry, SelectH, DropDown, Text, Fixed, Button"}},
        {"unknown content", sound("Entry", "Double"), {"wdgContent 'Double' is none of Int, Float, Text, Values"}},
        {"entry without content", sound("SelectH", nullptr), {"wdgType 'SelectH' needs a wdgContent"}},
        {"keyboard kind", keyboard, {"withKeyboard 4 is no keyboard kind"}},
        {"relief and anchor",
         look,
         {"labelRelief 'sunk' is none of flat, groove, raised, ridge, solid, sunken",
          "labelAnchor 'left' is none of n, ne, e, se, s, sw, w, nw, center"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recordcheck::recordNameFaults(c.rec), c.faults) << c.what;
    }
}

// recordNamesKnown turns false on any fault. Its message names each faulty list record by index,
// with its labelTxt in brackets, and each faulty map entry by its quoted key. A null pointer is
// reported as "no record". Only substrings are checked, so the wording around them may vary.
TEST(RecordCheck, TheTableHelperNamesEachFaultyRecord) {
    auto good = std::make_shared<guiElementDict>(sound("Entry", "Text"));
    auto bad = std::make_shared<guiElementDict>(sound("Entyr", "Text"));
    bad->labelTxt = "Torque";
    const std::vector<guiElementDictPtr> list{good, bad, nullptr};
    const auto result = recordcheck::recordNamesKnown(list);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("record 1 (Torque): wdgType 'Entyr'"), std::string::npos)
        << result.message();
    EXPECT_NE(std::string(result.message()).find("record 2: no record"), std::string::npos) << result.message();

    const std::map<std::string, guiElementDict> byName{{"speed", sound("SelectH", "Float")},
                                                       {"angle", sound("SelectH", "Flaot")}};
    const auto named = recordcheck::recordNamesKnown(byName);
    EXPECT_FALSE(named);
    EXPECT_NE(std::string(named.message()).find("'angle': wdgContent 'Flaot'"), std::string::npos) << named.message();

    // A list that holds only valid records converts to true.
    EXPECT_TRUE(recordcheck::recordNamesKnown(std::vector<guiElementDictPtr>{good}));
}

}  // namespace
