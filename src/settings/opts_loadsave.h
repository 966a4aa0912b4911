#pragma once
// Load and save conversions of the settings editor, as plain functions over the field texts:
// the editor shows texts, the general-settings array keeps positions, numbers and text.
//
// Load (a slot's value -> the text its field shows):
//   Int    the number in decimal;
//   Values the option at the stored list position;
//   Text   the text without trailing blanks, tabs, line ends and NULs;
//   a value that does not convert (a position beyond the list or below 0, a value of the wrong
//   kind) is shown as it is: 9 shows "9", -1 shows "-1".
// Save (a field's text -> its slot), all or nothing:
//   Values an option's text stores its first list position; any other text (a raw value shown
//          by Load) keeps the slot;
//   Int    a text unchanged since Load keeps the slot (a value the controller sent is never
//          altered by a Save that did not touch it); a changed text must be a whole number
//          within the record's limits, or the save refuses;
//   Text   the text as it stands.
// A refused field leaves the whole array as it was and names the field.

#include "gui/guielementdict.h"
#include "values/stored_value.h"

#include <optional>
#include <string>
#include <vector>

// What opts_saveTexts returns when every field was stored (else the failing record's index).
inline constexpr long long opts_SaveValueOk = 100;

// The text that field `rec` shows for a slot value.
std::string opts_loadText(const guiElementDict& rec, const values::Value& slot);
// The option of an option field (Values) that a slot value names: a whole number that is a
// position in its list, or a text that is one of its options. nullopt for anything else (shown
// as it is).
std::optional<std::size_t> opts_optionAt(const guiElementDict& rec, const values::Value& slot);

// The slot value for a field's text: the value to store, nothing to keep the slot, or a
// refusal (ok false). `loadedText` is what Load showed in the field.
struct opts_SaveConversion {
    bool ok = true;
    std::optional<values::Value> store;  // empty: the slot keeps its value
};
opts_SaveConversion opts_saveValue(const guiElementDict& rec, const std::string& text, const std::string& loadedText);

// The texts of every record of `records` for the array (record i <-> slot index + 1). A slot
// missing from a short array shows the record's default.
std::vector<std::string> opts_loadTexts(const std::vector<guiElementDictPtr>& records,
                                        const std::vector<values::Value>& valuesArray);

// Converts every field first; writes valuesArray only when all converted. texts and loadedTexts
// are parallel to records. Returns opts_SaveValueOk or the index of the first refused record.
// Throws std::invalid_argument (and writes nothing) when the lists differ in length or the
// array lacks a record's slot.
long long opts_saveTexts(const std::vector<guiElementDictPtr>& records, const std::vector<std::string>& texts,
                         const std::vector<std::string>& loadedTexts, std::vector<values::Value>& valuesArray);
