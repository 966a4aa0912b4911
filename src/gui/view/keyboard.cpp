/*
 * Builds the on-screen keyboard: a centred entry tied to the field's value variable by its Tk
 * name, and below it a grid of buttons placed from keyboard::layout. Each key keeps its own
 * character and, when pressed, hands the variable's current text to keyboard::press, writing back
 * whatever comes out. Keys are sorted by their layout list row into rows (text keyboard),
 * numpadKeys (pads) or specialNumpadKeys (negative row). escKey, okKey and shiftKey find keys at
 * fixed list positions, so a pop-up can replace their commands through setCommand after the
 * keyboard is built.
 */
#include "gui/view/keyboard.h"

#include "tk/interp.h"
#include "tk/widgets.h"

#include <set>
#include <stdexcept>

namespace {

// The only callback argument that selects PointRule::AnyPoints; a call with no argument or any
// other argument presses with OnePoint.
constexpr const char* kNoDotCtrl = "nodot";

// Child name from the grid cell, e.g. row 2, column 10 gives "key2x10"; two keys in one cell of
// one frame would clash.
std::string keyName(int row, int col) { return "key" + std::to_string(row) + "x" + std::to_string(col); }

}  // namespace

keyboard_Key::keyboard_Key(std::string_view parentFrame, int rowPos, int colPos, const keyboard::KeyStyle& keyDict,
                           std::string_view chr_, gui::ValueVarPtr updVar_, std::optional<std::string> keyboardEntry_)
    : updVar(std::move(updVar_)),
      chr(chr_),
      bg(keyDict.bg),
      fg(keyDict.fg),
      activeBg(keyDict.activeBg),
      activeFg(keyDict.activeFg),
      width(keyDict.width),
      height(keyDict.height),
      padx(keyDict.padx),
      pady(keyDict.pady),
      rowspan(keyDict.rowspan),
      colspan(keyDict.colspan),
      keyboardEntry(std::move(keyboardEntry_)),
      key(tk::childPath(parentFrame, keyName(rowPos, colPos))),
      pressCmd_(
          [this](const tk::Args& args) {
              act(!args.empty() && args[0] == kNoDotCtrl ? keyboard::PointRule::AnyPoints
                                                         : keyboard::PointRule::OnePoint);
          },
          "keyboardKey") {
    // Checked before the button is created, so a failed key leaves no widget behind.
    if (!updVar) throw std::invalid_argument("keyboard key without a value variable");
    tk::call({"button",
              key,
              "-bg",
              bg,
              "-fg",
              fg,
              "-activebackground",
              activeBg,
              "-activeforeground",
              activeFg,
              "-width",
              width,
              "-height",
              height,
              "-text",
              chr,
              "-command",
              keyActionCommand(),
              "-font",
              keyboard::keyFont});
    // With -sticky nsew a key spanning several cells fills all of them.
    tk::call({"grid", key, "-row", rowPos, "-column", colPos, "-columnspan", colspan, "-rowspan", rowspan, "-padx",
              padx, "-pady", pady, "-sticky", "nsew"});
}

void keyboard_Key::keyAction() { act(keyboard::PointRule::OnePoint); }

void keyboard_Key::keyActionNoDotCtrl() { act(keyboard::PointRule::AnyPoints); }

// When press returns nothing, the press is refused and the value stays as it was.
void keyboard_Key::act(keyboard::PointRule rule) {
    const auto result = keyboard::press(updVar->get(), chr, rule);
    if (!result) return;
    updVar->set(result->value);
    // Keys always edit the end of the value, so the cursor follows there.
    if (result->moveCursor && keyboardEntry) tk::call({*keyboardEntry, "icursor", "end"});
}

tk::Obj keyboard_Key::keyActionCommand() const { return pressCmd_.callback(); }

tk::Obj keyboard_Key::keyActionNoDotCtrlCommand() const { return pressCmd_.callback({kNoDotCtrl}); }

void keyboard_Key::setCommand(const tk::Obj& command) { tk::call({key, "configure", "-command", command}); }

// chr changes too, so later presses insert the new character and not only show it.
void keyboard_Key::setChar(std::string_view newChr) {
    chr = std::string(newChr);
    tk::call({key, "configure", "-text", chr});
}

// Read back from the widget, so a caption set straight through Tk shows here even when chr
// differs.
std::string keyboard_Key::caption() const { return tk::callText({key, "cget", "-text"}); }

keyboard_KeyBoard::keyboard_KeyBoard(std::string_view parentFrame, int keyboardType_, std::string_view valueType,
                                     gui::ValueVarPtr updVar_)
    : keyboard_KeyBoard(parentFrame, keyboardType_, gui::contentKindNamed(valueType), std::move(updVar_)) {}

keyboard_KeyBoard::keyboard_KeyBoard(std::string_view parentFrame, int keyboardType_, gui::ContentKind valueType,
                                     gui::ValueVarPtr updVar_)
    : updVar(std::move(updVar_)), keyboardType(keyboardType_) {
    // For kinds buildsKeys rejects, no frames or entry are made and every key list stays empty, so
    // escKey, okKey and shiftKey return null.
    if (!keyboard::buildsKeys(keyboardType)) return;
    if (!updVar || updVar->tkName().empty())
        throw std::invalid_argument("an on-screen keyboard needs a Tk value variable");

    // Every kind other than keyboard_QWERTY is laid out as a pad.
    const bool pad = keyboardType != keyboard_QWERTY;

    // uniqueName lets several keyboards share one parent without their frame names clashing.
    updVarFrame = tk::childPath(parentFrame, tk::uniqueName("updVarFrame"));
    tk::call({"frame", *updVarFrame});
    tk::call({"grid", *updVarFrame, "-row", 0, "-column", 0, "-sticky", "nsew"});

    entry = tk::childPath(*updVarFrame, "entry");
    tk::call({"entry", *entry, "-textvariable", updVar->tkName(), "-justify", "center", "-width",
              keyboard::entryWidth(keyboardType), "-font", keyboard::entryFont});
    tk::call({"grid", *entry, "-row", 0, "-column", 0, "-padx", 2, "-pady", 2, "-sticky", "nsew"});
    // The entry spans the keyboard's whole width, lined up with the keys below it.
    tk::call({"grid", "columnconfigure", *updVarFrame, 0, "-weight", 1});
    clearCmd_ = tk::Command([this] { delEntryValOnclik(); }, "keyboardClear");
    // Added to any bindings already there: a click anywhere in the entry clears its whole text.
    tk::bindAdd(*entry, "<Button-1>", clearCmd_);

    const std::string keyFrame = tk::childPath(parentFrame, tk::uniqueName(pad ? "numpadFrame" : "keyboardFrame"));
    tk::call({"frame", keyFrame});
    tk::call({"grid", keyFrame, "-row", 1, "-column", 0, "-sticky", "nsew"});
    if (pad) {
        numpadFrame = keyFrame;
        numpadKeys.resize(keyboard::numpadLayout.size());
    } else {
        keyboardFrame = keyFrame;
        // One slot more than qwertyLayout has rows; toggleCharKeysCase leaves this last row alone.
        rows.resize(keyboard::qwertyLayout.size() + 1);
    }

    // A set, so each used column gets its weight only once however many keys sit in it.
    std::set<int> keyColumns;
    for (const keyboard::KeyPlacement& p : keyboard::layout(keyboardType, valueType)) {
        keyColumns.insert(p.gridCol);
        std::optional<std::string> keyEntry;
        if (p.withEntry) keyEntry = entry;
        auto k = std::make_unique<keyboard_Key>(keyFrame, p.gridRow, p.gridCol, *p.style, p.caption, updVar, keyEntry);
        // Only keys that edit the entry and allow any number of points get the callback that
        // carries the argument.
        if (p.withEntry && p.pointRule == keyboard::PointRule::AnyPoints) k->setCommand(k->keyActionNoDotCtrlCommand());
        if (p.disabled) tk::call({k->key, "configure", "-state", "disabled"});
        if (p.fg != p.style->fg) tk::call({k->key, "configure", "-fg", p.fg});

        // escKey and okKey take keys from this list by fixed index, so the layout's order of
        // special keys decides which key each one returns.
        if (p.listRow < 0) {
            specialNumpadKeys.push_back(std::move(k));
        } else if (pad) {
            // listRow must be below numpadLayout's size, the length numpadKeys was resized to.
            numpadKeys[static_cast<std::size_t>(p.listRow)].push_back(std::move(k));
        } else {
            rows[static_cast<std::size_t>(p.listRow)].push_back(std::move(k));
        }
    }
    // The entry's width in characters and the keys' sizes come from different fonts; where the
    // entry is the wider, the key columns share the rest so the keys still end where it ends.
    for (int col : keyColumns) tk::call({"grid", "columnconfigure", keyFrame, col, "-weight", 1});
}

// The entry is bound to the value variable, so deleting its text also empties the variable.
void keyboard_KeyBoard::delEntryValOnclik() {
    if (entry) tk::call({*entry, "delete", 0, "end"});
}

keyboard_Key* keyboard_KeyBoard::escKey() const {
    if (keyboardType == keyboard_QWERTY && !rows.empty())
        return rows[keyboard_QWERTY_SPECIAL_CHARS_ROW_IND][keyboard_ESC_QWERTY_IND].get();
    // Pads, and a text keyboard whose rows were never built, fall back to the special key list.
    if (!specialNumpadKeys.empty()) return specialNumpadKeys[keyboard_ESC_NUMPAD_IND].get();
    return nullptr;
}

keyboard_Key* keyboard_KeyBoard::okKey() const {
    if (keyboardType == keyboard_QWERTY && !rows.empty())
        return rows[keyboard_QWERTY_SPECIAL_CHARS_ROW_IND][keyboard_OK_QWERTY_IND].get();
    if (!specialNumpadKeys.empty()) return specialNumpadKeys[keyboard_OK_NUMPAD_IND].get();
    return nullptr;
}

keyboard_Key* keyboard_KeyBoard::shiftKey() const {
    if (keyboardType != keyboard_QWERTY || rows.empty()) return nullptr;
    return rows[keyboard_QWERTY_SHIFT_CHAR_ROW_IND][keyboard_QWERTY_SHIFT_CHAR_COL_IND].get();
}

// Each key passes through setChar, so its caption and the character it inserts both switch case.
void keyboard_KeyBoard::toggleCharKeysCase() {
    if (rows.empty()) return;
    // The last row (DEL, SPACE, OK, ESC) keeps its captions.
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        for (const auto& k : rows[r]) k->setChar(keyboard_toggledCase(k->chr));
    }
}
