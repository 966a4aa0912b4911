// Layout and key rules of the on-screen keyboards, without a display.
#include "gui/keyboard_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

using keyboard::KeyPlacement;
using keyboard::PointRule;

// Indexes the keys by their (gridRow, gridCol) cell. emplace returns false when the cell is
// already taken, so the expectation reports every overlap while the map keeps the first key placed
// there. Tests then look keys up with at(), which throws on an empty cell and so fails the test
// instead of reading a missing key.
std::map<std::pair<int, int>, KeyPlacement> byCell(const std::vector<KeyPlacement>& keys) {
    std::map<std::pair<int, int>, KeyPlacement> cells;
    for (const KeyPlacement& k : keys) {
        EXPECT_TRUE(cells.emplace(std::pair{k.gridRow, k.gridCol}, k).second)
            << "two keys in cell " << k.gridRow << "," << k.gridCol;
    }
    return cells;
}

// The QWERTY layout is four character rows of 17 keys each and one row of wide special keys below
// them. That gives 4 * 17 + 4 = 72 placements. A key's list row and position must equal its grid
// row and column.
TEST(KeyboardLayout, QwertyHasEveryCharacterOnceInItsCellAndTheSpecialRowCoversAllColumns) {
    const auto keys = keyboard::layout(keyboard_QWERTY, "Text");
    // ASSERT rather than EXPECT, so a wrong count stops the test before the cells.at() lookups
    // below can throw on absent cells.
    ASSERT_EQ(keys.size(), 4U * 17U + 4U);
    const auto cells = byCell(keys);

    // Column c of row r is expected to show rows[r][c]. The escaped backslash and quote each count
    // as one character, so every string is 17 long and lines up with the grid columns.
    const std::string rows[4] = {
        "1234567890!|\\\"$%&",
        "qwertyuiop/()?'[]",
        "?asdfghjkl@;,:._*",  // column 0 is SHIFT
        "<>zxcvbnm#+-/^={}",
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 17; ++c) {
            const KeyPlacement& k = cells.at({r, c});
            EXPECT_EQ(k.listRow, r);
            EXPECT_EQ(k.listPos, c);
            EXPECT_EQ(k.style, &keyboard::keyDict);
            EXPECT_TRUE(k.withEntry);
            EXPECT_FALSE(k.disabled);
            // The cell named by the two SHIFT constants is checked as the SHIFT key, with its
            // darkorange colour, instead of against the row string.
            if (r == keyboard_QWERTY_SHIFT_CHAR_ROW_IND && c == keyboard_QWERTY_SHIFT_CHAR_COL_IND) {
                EXPECT_EQ(k.caption, "SHIFT");
                EXPECT_EQ(k.fg, "darkorange");
            } else {
                // The row string is indexed with a size_t cast, and std::string(1, ch) turns the
                // single character into the one-character caption the layout should hold.
                EXPECT_EQ(k.caption, std::string(1, rows[r][static_cast<std::size_t>(c)])) << r << "," << c;
                EXPECT_EQ(k.fg, "black");
            }
        }
    }

    // Describes one wide key of the special row: its list position, caption, first grid column,
    // column span and foreground colour.
    struct Special {
        int pos;
        const char* caption;
        int firstCol;
        int span;
        const char* fg;
    };
    // The spans 2 + 11 + 2 + 2 tile columns 0 to 16 with no gap: DEL covers 0-1, SPACE 2-12, OK
    // 13-14 and ESC 15-16.
    const Special specials[] = {
        {keyboard_DEL_QWERTY_IND, "DEL", 0, 2, "darkorange"},
        {keyboard_SPACE_QWERTY_IND, "SPACE", 2, 11, "black"},
        {keyboard_OK_QWERTY_IND, "OK", 13, 2, "green"},
        {keyboard_ESC_QWERTY_IND, "ESC", 15, 2, "red"},
    };
    int covered = 0;
    for (const Special& s : specials) {
        // A spanning key has one entry in the map, at its first column, so each special key is
        // looked up there.
        const KeyPlacement& k = cells.at({keyboard_QWERTY_SPECIAL_CHARS_ROW_IND, s.firstCol});
        EXPECT_EQ(k.listRow, keyboard_QWERTY_SPECIAL_CHARS_ROW_IND);
        EXPECT_EQ(k.listPos, s.pos);
        EXPECT_EQ(k.caption, s.caption);
        EXPECT_EQ(k.style->colspan, s.span);
        EXPECT_EQ(k.style->rowspan, 1);
        EXPECT_EQ(k.fg, s.fg);
        // For these keys the active foreground must equal the normal one, so pressing a key leaves
        // its text colour unchanged.
        EXPECT_EQ(k.style->activeFg, s.fg);
        EXPECT_FALSE(k.withEntry);
        covered += k.style->colspan;
    }
    // Together with the first-column checks, a total span of 17 proves the special row is exactly
    // as wide as the character rows.
    EXPECT_EQ(covered, 17);
}

// Both pads put the digits in a 4 x 3 grid and leave column 3 empty as a gap. Esc and Ok sit in
// column 4, each two rows tall: Esc in rows 0-1 and Ok in rows 2-3. That gives 12 + 2 = 14 keys.
TEST(KeyboardLayout, BothPadsPlaceDigitsPointDelAndTallEscOkInColumnFour) {
    for (int kind : {keyboard_NUMPAD, keyboard_NUMPAD_MULTIPOINT}) {
        SCOPED_TRACE(kind);
        const auto keys = keyboard::layout(kind, "Float");
        ASSERT_EQ(keys.size(), 14U);
        const auto cells = byCell(keys);
        const char* grid[4][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}, {"0", ".", "Del"}};
        // The point rule is the only thing that differs between the kinds. NUMPAD takes one point;
        // NUMPAD_MULTIPOINT takes any number.
        const PointRule rule = kind == keyboard_NUMPAD ? PointRule::OnePoint : PointRule::AnyPoints;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                const KeyPlacement& k = cells.at({r, c});
                EXPECT_EQ(k.caption, grid[r][c]);
                EXPECT_EQ(k.listRow, r);
                EXPECT_EQ(k.listPos, c);
                EXPECT_TRUE(k.withEntry);
                EXPECT_FALSE(k.disabled);
                EXPECT_EQ(k.pointRule, rule);
                // Among the grid keys, only Del is drawn in darkorange.
                EXPECT_EQ(k.fg, k.caption == "Del" ? "darkorange" : "black");
                EXPECT_EQ(k.style->activeFg, "black");
            }
        }
        // map::count gives 0 or 1, so the sum is 0 only when none of the four rows has a key in
        // column 3.
        EXPECT_EQ(cells.count({0, 3}) + cells.count({1, 3}) + cells.count({2, 3}) + cells.count({3, 3}), 0U);
        const KeyPlacement& esc = cells.at({0, 4});
        const KeyPlacement& ok = cells.at({2, 4});
        EXPECT_EQ(esc.caption, "Esc");
        // Esc carries list row -1, so it belongs to no grid row of the list. Ok's list row is not
        // checked.
        EXPECT_EQ(esc.listRow, -1);
        EXPECT_EQ(esc.listPos, keyboard_ESC_NUMPAD_IND);
        EXPECT_EQ(esc.fg, "red");
        EXPECT_EQ(ok.caption, "Ok");
        EXPECT_EQ(ok.listPos, keyboard_OK_NUMPAD_IND);
        EXPECT_EQ(ok.fg, "darkgreen");
        for (const KeyPlacement* k : {&esc, &ok}) {
            EXPECT_EQ(k->style, &keyboard::specialKeyDict);
            EXPECT_EQ(k->style->rowspan, 2);
            EXPECT_EQ(k->style->height, 3);
            EXPECT_FALSE(k->withEntry);
            EXPECT_EQ(k->style->activeFg, "black");
        }
    }
}

// The '.' key is disabled only when a numpad is built for "Int". Any other value type, and the
// QWERTY layout whatever the type, keep it enabled. Every other key always stays enabled.
TEST(KeyboardLayout, PointKeyIsDisabledOnlyOnPadsForWholeNumbers) {
    struct Case {
        int kind;
        const char* valueType;
        bool disabled;
    };
    const Case cases[] = {
        {keyboard_NUMPAD, "Int", true},    {keyboard_NUMPAD_MULTIPOINT, "Int", true},
        {keyboard_NUMPAD, "Float", false}, {keyboard_NUMPAD_MULTIPOINT, "Text", false},
        {keyboard_QWERTY, "Int", false},   {keyboard_QWERTY, "Float", false},
    };
    for (const Case& c : cases) {
        int points = 0;
        for (const KeyPlacement& k : keyboard::layout(c.kind, c.valueType)) {
            if (k.caption == ".") {
                ++points;
                EXPECT_EQ(k.disabled, c.disabled) << c.kind << " " << c.valueType;
            } else {
                EXPECT_FALSE(k.disabled) << k.caption;
            }
        }
        // Exactly one '.' caption per layout. On QWERTY that is the '.' in row 2, column 14 of the
        // expected strings.
        EXPECT_EQ(points, 1);
    }
}

// The kinds listed here (DISABLED, a negative value, 4 and 99) give no keys, and buildsKeys
// reports false for them. The entry widths are 92 for QWERTY and 21 for both pads.
TEST(KeyboardLayout, OtherKindsBuildNothing) {
    for (int kind : {keyboard_DISABLED, -1, 4, 99}) {
        EXPECT_FALSE(keyboard::buildsKeys(kind));
        EXPECT_TRUE(keyboard::layout(kind, "Text").empty());
    }
    EXPECT_TRUE(keyboard::buildsKeys(keyboard_QWERTY));
    EXPECT_EQ(keyboard::entryWidth(keyboard_QWERTY), 92);
    EXPECT_EQ(keyboard::entryWidth(keyboard_NUMPAD), 21);
    EXPECT_EQ(keyboard::entryWidth(keyboard_NUMPAD_MULTIPOINT), 21);
}

// press returns an empty optional when the key changes nothing; otherwise it returns the new value
// and whether the cursor moves. Under OnePoint, "12.5" plus "." is refused, while "1.2" plus "."
// under AnyPoints gives "1.2.". A point on an empty value is allowed. Control keys are matched by
// their two spellings ("Del"/"DEL", "Shift"/"SHIFT" and so on), so "shift" in lower case is typed
// as text. Del on "." gives "" without moving the cursor.
TEST(KeyboardPress, EditsTheEndOfTheValueByTheKeyRules) {
    struct Case {
        const char* value;
        const char* chr;
        PointRule rule;
        bool changes;
        const char* result;
        bool moveCursor;
    };
    const Case cases[] = {
        {"12", "7", PointRule::OnePoint, true, "127", true},
        {"", "q", PointRule::OnePoint, true, "q", true},
        {"a", "Q", PointRule::OnePoint, true, "aQ", true},
        {"x", "[", PointRule::OnePoint, true, "x[", true},
        {"x", "$", PointRule::OnePoint, true, "x$", true},
        {"x", "\\", PointRule::OnePoint, true, "x\\", true},
        {"x", "\"", PointRule::OnePoint, true, "x\"", true},
        {"x", "{", PointRule::OnePoint, true, "x{", true},
        {"x", ";", PointRule::OnePoint, true, "x;", true},
        {"12.5", ".", PointRule::OnePoint, false, "", false},
        {"a.b", ".", PointRule::OnePoint, false, "", false},
        {"", ".", PointRule::OnePoint, true, ".", true},
        {"12", ".", PointRule::OnePoint, true, "12.", true},
        {"1.2", ".", PointRule::AnyPoints, true, "1.2.", true},
        {"1.2.", ".", PointRule::AnyPoints, true, "1.2..", true},
        {".", "Del", PointRule::OnePoint, true, "", false},
        {"", "Del", PointRule::OnePoint, false, "", false},
        {"", "DEL", PointRule::AnyPoints, false, "", false},
        {"ab", "DEL", PointRule::OnePoint, true, "a", true},
        {"a.b", "SPACE", PointRule::OnePoint, true, "a.b ", true},
        {"a", "Space", PointRule::OnePoint, true, "a ", true},
        {"5", "Esc", PointRule::OnePoint, false, "", false},
        {"5", "ESC", PointRule::OnePoint, false, "", false},
        {"5", "Ok", PointRule::AnyPoints, false, "", false},
        {"5", "OK", PointRule::OnePoint, false, "", false},
        {"5", "SHIFT", PointRule::OnePoint, false, "", false},
        {"5", "Shift", PointRule::OnePoint, false, "", false},
        {"5", "shift", PointRule::OnePoint, true, "5shift", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " + " + c.chr);
        const auto r = keyboard::press(c.value, c.chr, c.rule);
        // ASSERT, so that r is dereferenced only when its presence matches the case.
        ASSERT_EQ(r.has_value(), c.changes);
        if (r) {
            EXPECT_EQ(r->value, c.result);
            EXPECT_EQ(r->moveCursor, c.moveCursor);
        }
    }
}

// withoutLastChar drops the whole final UTF-8 character, whether it is two, three or four bytes
// long. When a multi-byte character comes before a final ASCII byte, only that byte goes. An empty
// string stays empty.
TEST(KeyboardPress, DelRemovesAWholeCharacterNotAByte) {
    EXPECT_EQ(keyboard::withoutLastChar("ab\xC3\xA9"), "ab");      // é
    EXPECT_EQ(keyboard::withoutLastChar("x\xE2\x82\xAC"), "x");    // €
    EXPECT_EQ(keyboard::withoutLastChar("\xF0\x9F\x94\xA7"), "");  // 4-byte sequence
    EXPECT_EQ(keyboard::withoutLastChar("\xC3\xA9z"), "\xC3\xA9");
    EXPECT_EQ(keyboard::withoutLastChar(""), "");
}

// Only trailing white space is cut; leading and inner blanks stay. Besides tab, CR and LF, the
// ASCII control bytes of the fifth case and the Unicode spaces and separators listed count as
// white space, but a zero-width space does not. A string of nothing but blanks becomes empty.
TEST(KeyboardSnapshot, TrailingWhiteSpaceGoesAndEverythingElseStays) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"abc  \t", "abc"},
        {"12.5\r\n", "12.5"},
        {"  lead", "  lead"},
        {"in side ", "in side"},
        {"a\v\f\x1c\x1d\x1e\x1f", "a"},
        {"a\xC2\xA0", "a"},                          // no-break space
        {"a\xE2\x80\x83 \xE3\x80\x80", "a"},         // em space, blank, ideographic space
        {"a\xC2\x85\xE2\x80\xA8\xE2\x80\xA9", "a"},  // next line, line and paragraph separators
        {"\xC3\xA9", "\xC3\xA9"},                    // a letter that is not a space
        {"a\xE2\x80\x8B", "a\xE2\x80\x8B"},          // zero-width space is no white space
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(keyboard::withoutTrailingWhitespace(c.in), c.out) << c.in;
}

// keyboard_toggledCase swaps the case of single ASCII letters and flips SHIFT and shift. It leaves
// digits, punctuation and the empty string unchanged.
TEST(KeyboardCase, ToggleTurnsLettersAndShiftAndBackTwiceGivesTheLayout) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"q", "Q"}, {"Q", "q"}, {"SHIFT", "shift"}, {"shift", "SHIFT"},
                          {"1", "1"}, {"[", "["}, {"\\", "\\"},       {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(keyboard_toggledCase(c.in), c.out) << c.in;

    std::set<std::string> upperLetters;
    // Walks every caption of the QWERTY layout: toggling twice must give back the caption, and
    // only letters and SHIFT may change.
    for (const auto& row : keyboard::qwertyLayout) {
        for (std::string_view caption : row) {
            const std::string once = keyboard_toggledCase(caption);
            EXPECT_EQ(keyboard_toggledCase(once), caption);
            if (caption.size() == 1 && caption[0] >= 'a' && caption[0] <= 'z') {
                // caption[0] - 'a' + 'A' relies on ASCII letters being contiguous, so 'q' maps to
                // 'Q'.
                EXPECT_EQ(once, std::string(1, static_cast<char>(caption[0] - 'a' + 'A')));
                upperLetters.insert(once);
            } else if (caption != "SHIFT") {
                EXPECT_EQ(once, caption);
            }
        }
    }
    // Only lower-case a to z can enter the set, so a size of 26 proves the layout holds every
    // letter.
    EXPECT_EQ(upperLetters.size(), 26U);
}

}  // namespace
