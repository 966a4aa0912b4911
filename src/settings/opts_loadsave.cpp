/*
 * Converts between the settings editor's field texts and the values of the general-settings array.
 * A record's wdgContent picks the conversion: "Values" for option lists, "Int" for numbers, and
 * any other kind as text. opts_loadText and opts_saveValue each convert one field, while
 * opts_loadTexts and opts_saveTexts walk a record list and find each slot with opts_slotOf. A save
 * converts every field first and writes the array only once all of them succeed.
 */
#include "settings/opts_loadsave.h"

#include "settings/opts.h"
#include "settings/optsdict.h"
#include "values/parse.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

// A record without wdgContent yields an empty kind: load then shows the raw value, and save stores
// the text.
std::string content(const guiElementDict& rec) { return rec.wdgContent.value_or(""); }

std::string withoutTrailing(std::string text) {
    // The explicit length 5 keeps the NUL in the set; a string_view built from the literal alone
    // would stop at that NUL.
    const auto end = text.find_last_not_of(std::string_view(" \t\r\n\0", 5));
    // A text made only of blanks has no such character, so npos erases it entirely, leaving "".
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

bool withinLimits(const guiElementDict& rec, long long v) {
    // A missing bound imposes no limit, and gui::compare orders the number against the bound that
    // is present.
    if (rec.minVal && gui::compare(gui::Number{v}, *rec.minVal) < 0) return false;
    if (rec.maxVal && gui::compare(gui::Number{v}, *rec.maxVal) > 0) return false;
    return true;
}

}  // namespace

std::optional<std::size_t> opts_optionAt(const guiElementDict& rec, const values::Value& slot) {
    if (!rec.opts) return std::nullopt;
    // A number is tried as a list position first. With three options, 2 names the third one, while
    // 3 and -1 fall through.
    if (const auto* pos = std::get_if<long long>(&slot);
        pos != nullptr && *pos >= 0 && *pos < static_cast<long long>(rec.opts->size())) {
        return static_cast<std::size_t>(*pos);
    }
    // A text equal to an option names it at its first occurrence in the list.
    if (const auto* text = std::get_if<std::string>(&slot)) {
        const auto it = std::find(rec.opts->begin(), rec.opts->end(), *text);
        if (it != rec.opts->end()) return static_cast<std::size_t>(it - rec.opts->begin());
    }
    return std::nullopt;
}

std::string opts_loadText(const guiElementDict& rec, const values::Value& slot) {
    const std::string kind = content(rec);
    if (kind == "Values") {
        // An option field whose slot names no option falls through and shows the raw value.
        if (const std::optional<std::size_t> option = opts_optionAt(rec, slot)) return (*rec.opts)[*option];
    } else if (kind == "Text") {
        if (const auto* text = std::get_if<std::string>(&slot)) return withoutTrailing(*text);
    }
    // Int, and everything that does not convert: the value as it is.
    return values::toText(slot);
}

opts_SaveConversion opts_saveValue(const guiElementDict& rec, const std::string& text, const std::string& loadedText) {
    const std::string kind = content(rec);
    opts_SaveConversion c;
    if (kind == "Values") {
        if (rec.opts) {
            const auto it = std::find(rec.opts->begin(), rec.opts->end(), text);
            // A text that is not in the list leaves store empty, so the slot keeps its value; an
            // option field is never refused.
            if (it != rec.opts->end()) c.store = static_cast<long long>(it - rec.opts->begin());
        }
        return c;
    }
    if (kind == "Int") {
        // Checking against loadedText before parsing leaves an untouched value alone, even one
        // that is out of limits or not a number at all.
        if (text == loadedText) return c;
        const auto n = values::parseInt(text);
        // For example, "12a" or a number above maxVal sets ok to false and leaves store empty.
        if (!n || !withinLimits(rec, *n)) {
            c.ok = false;
            return c;
        }
        c.store = *n;
        return c;
    }
    // Every other kind, including a record without wdgContent, stores the text exactly as typed,
    // trailing blanks included.
    c.store = text;
    return c;
}

std::vector<std::string> opts_loadTexts(const std::vector<guiElementDictPtr>& records,
                                        const std::vector<values::Value>& valuesArray) {
    std::vector<std::string> texts;
    texts.reserve(records.size());
    for (const guiElementDictPtr& rec : records) {
        const std::size_t slot = opts_slotOf(*rec);
        if (slot < valuesArray.size()) {
            texts.push_back(opts_loadText(*rec, valuesArray[slot]));
        } else {
            texts.push_back(rec->default_ ? values::toText(*rec->default_) : std::string());
        }
    }
    return texts;
}

long long opts_saveTexts(const std::vector<guiElementDictPtr>& records, const std::vector<std::string>& texts,
                         const std::vector<std::string>& loadedTexts, std::vector<values::Value>& valuesArray) {
    // The length check runs before any conversion, so a mismatch throws with nothing written.
    if (texts.size() != records.size() || loadedTexts.size() != records.size()) {
        throw std::invalid_argument("settings save: one text per record needed");
    }
    // Buffering the writes means that a refusal or a later throw in this loop leaves valuesArray
    // unchanged.
    std::vector<std::pair<std::size_t, values::Value>> writes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const guiElementDict& rec = *records[i];
        const std::size_t slot = opts_slotOf(rec);
        if (slot >= valuesArray.size()) {
            throw std::invalid_argument("settings save: the array has no slot " + std::to_string(slot));
        }
        opts_SaveConversion c = opts_saveValue(rec, texts[i], loadedTexts[i]);
        // The value returned is the record's optsdict index, not its position in `records`.
        if (!c.ok) return optsdict_indexOf(rec);
        if (c.store) writes.emplace_back(slot, std::move(*c.store));
    }
    for (auto& [slot, value] : writes) valuesArray[slot] = std::move(value);
    return opts_SaveValueOk;
}
