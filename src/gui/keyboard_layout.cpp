/*
 * Turns a keyboard kind into the list of keys a view builds, and applies one key press to a
 * field's text. layout() walks the pad or text grid row by row and then appends the kind's special
 * keys, so each key's list position and grid cell come out of the same pass. press() picks, from
 * the caption and the point rule, whether a key appends, deletes or does nothing, and uses
 * withoutLastChar for deletion. Nothing here keeps state between calls.
 */
#include "gui/keyboard_layout.h"

#include <algorithm>

namespace keyboard {

namespace {

// Both pad kinds share one grid and the same Esc and Ok keys; only the point rule of their grid
// keys differs.
bool isPad(int keyboardType) { return keyboardType == keyboard_NUMPAD || keyboardType == keyboard_NUMPAD_MULTIPOINT; }

// Captions whose press is not a plain append.
bool isSpecial(std::string_view chr, PointRule rule) {
    static constexpr std::array<std::string_view, 10> words{"Esc", "ESC",   "Ok",    "OK",    "Del",
                                                            "DEL", "Space", "SPACE", "SHIFT", "Shift"};
    // Under AnyPoints the point is not special, so press() appends it like a digit, however many
    // points the value already holds.
    if (chr == "." && rule == PointRule::OnePoint) return true;
    return std::find(words.begin(), words.end(), chr) != words.end();
}

}  // namespace

// keyboard_DISABLED and any other unknown kind give false, matching the empty list layout()
// returns for them.
bool buildsKeys(int keyboardType) { return isPad(keyboardType) || keyboardType == keyboard_QWERTY; }

// Every kind other than QWERTY, the disabled kind included, gets the pad width.
int entryWidth(int keyboardType) { return keyboardType == keyboard_QWERTY ? qwertyEntryWidth : numpadEntryWidth; }

std::vector<KeyPlacement> layout(int keyboardType, std::string_view valueType) {
    return layout(keyboardType, gui::contentKindNamed(valueType));
}

std::vector<KeyPlacement> layout(int keyboardType, gui::ContentKind valueType) {
    std::vector<KeyPlacement> keys;
    if (isPad(keyboardType)) {
        // The multi-point pad lets its grid keys append points freely; Esc and Ok keep the
        // ordinary rule, which does nothing for them anyway.
        const PointRule gridRule =
            keyboardType == keyboard_NUMPAD_MULTIPOINT ? PointRule::AnyPoints : PointRule::OnePoint;
        for (int r = 0; r < static_cast<int>(numpadLayout.size()); ++r) {
            for (int c = 0; c < static_cast<int>(numpadLayout[r].size()); ++c) {
                const std::string_view caption = numpadLayout[r][c];
                // Grid keys keep list and grid positions equal (Del is row 3, column 2 in both).
                // The point key is built disabled only for Int content, so Float and the other
                // kinds can still type a point.
                keys.push_back({r, c, r, c, &keyDict, caption, caption == "Del" ? "darkorange" : keyDict.fg, true,
                                valueType == gui::ContentKind::Int && caption == ".", gridRule});
            }
        }
        // Esc and Ok stand one column right of the grid, leaving column 3 empty.
        const int specialCol = static_cast<int>(numpadLayout[0].size()) + 1;
        // With a three-column grid specialCol is 4. specialKeyDict spans two rows, so Esc at row 0
        // covers rows 0-1 and Ok at row 2 covers rows 2-3, standing beside the whole four-row
        // grid.
        keys.push_back({-1, keyboard_ESC_NUMPAD_IND, 0, specialCol, &specialKeyDict, "Esc", "red", false, false,
                        PointRule::OnePoint});
        keys.push_back({-1, keyboard_OK_NUMPAD_IND, 2, specialCol, &specialKeyDict, "Ok", "darkgreen", false, false,
                        PointRule::OnePoint});
    } else if (keyboardType == keyboard_QWERTY) {
        for (int r = 0; r < static_cast<int>(qwertyLayout.size()); ++r) {
            for (int c = 0; c < static_cast<int>(qwertyLayout[r].size()); ++c) {
                const std::string_view caption = qwertyLayout[r][c];
                const bool shift = caption == "SHIFT" || caption == "Shift";
                keys.push_back({r, c, r, c, &keyDict, caption, shift ? "darkorange" : keyDict.fg, true, false,
                                PointRule::OnePoint});
            }
        }
        struct Special {
            std::string_view caption;
            const KeyStyle* style;
        };
        // Listed in the order of the keyboard_*_QWERTY_IND constants, since each special key's
        // listPos is its index here.
        static constexpr std::array<Special, 4> specials{{
            {"DEL", &delKeyDict},
            {"SPACE", &spaceKeyDict},
            {"OK", &okKeyDict},
            {"ESC", &escKeyDict},
        }};
        int col = 0;
        for (int i = 0; i < static_cast<int>(specials.size()); ++i) {
            const Special& s = specials[i];
            keys.push_back({keyboard_QWERTY_SPECIAL_CHARS_ROW_IND, i, keyboard_QWERTY_SPECIAL_CHARS_ROW_IND, col,
                            s.style, s.caption, s.style->fg, false, false, PointRule::OnePoint});
            // Each special starts where the previous one's colspan ends: DEL at column 0 (span 2),
            // SPACE at 2 (span 11), OK at 13, ESC at 15, all on row 4 below the four character
            // rows.
            col += s.style->colspan;
        }
    }
    return keys;
}

std::string withoutLastChar(std::string_view value) {
    if (value.empty()) return {};
    std::size_t end = value.size() - 1;
    // Step back over UTF-8 continuation bytes to the lead byte of the last character.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0U) == 0x80U) --end;
    return std::string(value.substr(0, end));
}

std::string withoutTrailingWhitespace(std::string_view text) {
    // UTF-8 forms of the white-space characters beyond ASCII.
    static constexpr std::array<std::string_view, 19> wide{
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        // Tab through carriage return, the separators 0x1C-0x1F and the blank: each drops a single
        // byte, and the loop looks at the new end again.
        if ((last >= 0x09 && last <= 0x0D) || (last >= 0x1C && last <= 0x20)) {
            text.remove_suffix(1);
            continue;
        }
        const auto it =
            std::find_if(wide.begin(), wide.end(), [text](std::string_view w) { return text.ends_with(w); });
        if (it == wide.end()) break;
        text.remove_suffix(it->size());
    }
    return std::string(text);
}

std::optional<PressResult> press(std::string_view value, std::string_view chr, PointRule rule) {
    // Plain captions, and the point under AnyPoints, are appended exactly as captioned.
    if (!isSpecial(chr, rule)) {
        std::string next(value);
        next += chr;
        return PressResult{std::move(next), true};
    }
    if (chr == "Del" || chr == "DEL") {
        if (value.empty()) return std::nullopt;
        std::string next = withoutLastChar(value);
        // Deleting the only character gives an empty value with moveCursor false; "12" gives "1"
        // with moveCursor true.
        const bool move = !next.empty();
        return PressResult{std::move(next), move};
    }
    if (chr == ".") {
        // Reached only under OnePoint: "3.1" refuses a second point, while "3" becomes "3.".
        if (value.find('.') != std::string_view::npos) return std::nullopt;
        std::string next(value);
        next += '.';
        return PressResult{std::move(next), true};
    }
    if (chr == "Space" || chr == "SPACE") {
        std::string next(value);
        next += ' ';
        return PressResult{std::move(next), true};
    }
    return std::nullopt;  // Esc, Ok, SHIFT: their owners give them an action
}

}  // namespace keyboard

// "a" gives "A"; "A", "SHIFT" and "Shift" (which holds an upper-case letter) give lower case; "1"
// has no letter and comes back unchanged. Only ASCII letters are looked at, so other bytes pass
// through untouched.
std::string keyboard_toggledCase(std::string_view chr) {
    bool anyLower = false;
    bool anyUpper = false;
    for (char c : chr) {
        if (c >= 'a' && c <= 'z') anyLower = true;
        if (c >= 'A' && c <= 'Z') anyUpper = true;
    }
    const bool toUpper = anyLower && !anyUpper;
    std::string out(chr);
    for (char& c : out) {
        if (toUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!toUpper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}
