/*
 * Resolves a field record into the model's attributes and decides what evaluating a field's text
 * or pressing an arrow writes into its value variable. The pure steps, evaluate and arrowStep,
 * compute an Outcome from the current text. They read the limits anew on each call through
 * effectiveMin and effectiveMax, which may follow linked value variables. applyOutcome then writes
 * the value and shows any box in the order the Outcome asks. evaluateVar and stepVar chain these
 * on updateVar and track changes against the snapshot currVal, which only takeSnapshot and
 * resetValChanged refresh.
 */
#include "gui/element_model.h"

#include "values/parse.h"
#include "values/stored_value.h"

#include <algorithm>
#include <cmath>

namespace gui {

std::string valueText(const values::Value& v) { return values::toText(v); }

double roundDecimals(double v, long long decVals) {
    // Only 1 and 2 keep their own count; 0, 4 or a negative decVals all round to 3 decimals.
    const int decimals = decVals == 1 ? 1 : decVals == 2 ? 2 : 3;
    return values::roundTo(v, decimals);
}

// Every kind but Int, including Text, Values and Unknown, is read as a decimal. Only the Int path
// trims spaces itself before parsing.
std::optional<Number> readNumber(ContentKind content, std::string_view text) {
    if (content == ContentKind::Int) {
        const auto i = values::parseInt(values::trimSpace(text));
        if (!i) return std::nullopt;
        return Number(*i);
    }
    const auto d = values::parseDecimalWithExponent(text);
    if (!d) return std::nullopt;
    return Number(*d);
}

bool validNumberText(ContentKind content, std::string_view text) { return readNumber(content, text).has_value(); }

std::optional<Number> readNumber(std::string_view content, std::string_view text) {
    return readNumber(contentKindNamed(content), text);
}

bool validNumberText(std::string_view content, std::string_view text) {
    return validNumberText(contentKindNamed(content), text);
}

std::size_t charCount(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point
    // counts once: "é", two bytes, counts 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string firstChars(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts at the lead byte of character n+1, so a multi-byte character is never split. n
            // = 0 gives the empty text; a text of n characters or fewer comes back whole.
            if (seen == n) return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

// Each GUI_KEY entry becomes an initializer taking the record's value or the default. A default
// that names an earlier member, such as btnsBg from bgLabel, works because the members are
// declared and initialized in the list's order. GUI_OWN and GUI_UNREAD add nothing, and the
// trailing commas are closed by opts.
#define GUI_RESOLVE_KEY(type, key, member, def) member(rec.key ? *rec.key : type::value_type(def)),
#define GUI_RESOLVE_HELD(type, key) key(rec.key),
#define GUI_RESOLVE_NONE(type, key)

ElementModel::ElementModel(const guiElementDict& rec)
    : GUIELEMENTDICT_KEYS(GUI_RESOLVE_KEY, GUI_RESOLVE_HELD, GUI_RESOLVE_NONE, GUI_RESOLVE_NONE)
      // Without a list of its own every element gets a fresh one.
      opts(rec.opts ? rec.opts : std::make_shared<OptionList>(OptionList{"Option-1", "Option-2", "Option-3"})) {
    // A caption keeps widgetType empty and updateVar null. Every later call that reaches var()
    // throws for it.
    if (!onlyLabel) {
        widgetType = widgetTypeOf(rec.wdgType);
        if (!rec.updateVar) throw MissingKey("updateVar");
        updateVar = rec.updateVar;
    }
}

#undef GUI_RESOLVE_KEY
#undef GUI_RESOLVE_HELD
#undef GUI_RESOLVE_NONE

ValueVar& ElementModel::var() const {
    if (!updateVar) throw std::logic_error("field '" + wdgName + "' is a caption: it has no value");
    return *updateVar;
}

void ElementModel::writeDefault() {
    if (!updateVar) throw MissingKey("updateVar");
    updateVar->setValue(default_);
}

void ElementModel::readContent(const guiElementDict& rec) {
    if (!rec.wdgContent) throw MissingKey("wdgContent");
    widgetContent = contentKindOf(rec.wdgContent);
}

// Stays false until readContent has set widgetContent.
bool ElementModel::isNumeric() const { return widgetContent && isNumber(*widgetContent); }

Number ElementModel::roundIfFloat(const Number& n) const {
    if (widgetContent == ContentKind::Float) return roundDecimals(toDouble(n), decVals);
    return n;
}

// The linked text is read at every call. Int content adds the offset exactly, so "10" with offset
// -1 gives 9. Any other content parses as Float and rounds the sum, so "9.96" with offset 0 and
// decVals 1 gives 10.0.
std::optional<Number> ElementModel::linkedLimit(const ValueVarPtr& var, const Number& offset, const char* side) const {
    const std::string text = var->get();
    const bool whole = widgetContent == ContentKind::Int;
    const auto n = readNumber(whole ? ContentKind::Int : ContentKind::Float, text);
    if (!n) {
        throw LinkedLimitError(std::string("field '") + wdgName + "': linked " + side + " '" + text +
                               (whole ? "' is not a whole number" : "' is not a number"));
    }
    if (whole) return add(*n, offset);
    return roundDecimals(toDouble(*n) + toDouble(offset), decVals);
}

std::optional<Number> ElementModel::effectiveMax() const {
    // A linked variable takes precedence over maxVal, even when both are set.
    if (maxUpdateVar) return linkedLimit(maxUpdateVar, upperLimitStep, "maximum");
    return maxVal;
}

std::optional<Number> ElementModel::effectiveMin() const {
    if (minUpdateVar) return linkedLimit(minUpdateVar, lowerLimitStep, "minimum");
    return minVal;
}

bool ElementModel::validateNumStr(std::string_view text) const {
    return validNumberText(widgetContent.value_or(ContentKind::Unknown), text);
}

namespace {

Outcome writeNumber(const Number& n) {
    Outcome o;
    o.write = toValue(n);
    return o;
}

bool nonNegative(const Number& n) { return compare(n, Number(0LL)) >= 0; }

// The text the field shows once v is written into it.
std::string shownText(const values::Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return fieldNumberText(*d);
    return valueText(v);
}

}  // namespace

// What an evaluation writes for the number v (rounded already): nothing when it lies beyond a
// negative limit (the text stays as typed).
std::optional<Number> ElementModel::keptWithin(const Number& v, const std::optional<Number>& min,
                                               const std::optional<Number>& max) const {
    // With both limits, a value below a non-negative minimum becomes the minimum. For example, min
    // 0, max 10 and v 12 give 10, while min -5, max 10 and v -7 give nothing. With one limit, the
    // value is clamped whatever its sign, and the limit is not rounded.
    if (min && max) {
        if (compare(*min, v) <= 0 && compare(v, *max) <= 0) return v;
        if (compare(v, *min) < 0 && nonNegative(*min)) return roundIfFloat(*min);
        if (compare(v, *max) > 0 && nonNegative(*max)) return roundIfFloat(*max);
        return std::nullopt;
    }
    if (min) return compare(v, *min) >= 0 ? v : *min;
    if (max) return compare(v, *max) >= 0 ? *max : v;
    return v;
}

// Text that is no number: the field falls back to its default as held (which owners keep in
// the unit the field shows), brought within the limits as a typed default would be, and the
// box names exactly what the field then shows.
Outcome ElementModel::resetToDefault(const std::optional<Number>& min, const std::optional<Number>& max) const {
    Outcome o;
    o.write = default_;
    // A numeric default is clamped like a typed number, but when keptWithin gives nothing the
    // default is written as held. A text default is written unchanged.
    if (const auto* i = std::get_if<long long>(&default_)) {
        if (const auto kept = keptWithin(Number(*i), min, max)) o.write = toValue(*kept);
    } else if (const auto* d = std::get_if<double>(&default_)) {
        if (const auto kept = keptWithin(Number(*d), min, max)) o.write = toValue(*kept);
    }
    o.errorText = std::string(kInvalidValuePrefix) + shownText(*o.write);
    return o;
}

Outcome ElementModel::evaluate(std::string_view text) const {
    const auto max = effectiveMax();
    const auto min = effectiveMin();
    const ContentKind content = widgetContent.value_or(ContentKind::Unknown);

    if (isNumber(content)) {
        const auto read = readNumber(content, text);
        if (!read) return resetToDefault(min, max);
        // The value is rounded before clamping: Float, decVals 1, "3.14" is kept as 3.1. A value
        // within range is still written back, so "+07" becomes 7.
        const auto kept = keptWithin(roundIfFloat(*read), min, max);
        if (!kept) return {};  // beyond a negative limit: the text stays as typed
        return writeNumber(*kept);
    }

    // Text from the list writes nothing. Any other text silently becomes the default, with no box.
    if (content == ContentKind::Values) {
        if (std::find(opts->begin(), opts->end(), text) != opts->end()) return {};
        Outcome o;
        o.write = default_;
        return o;
    }

    // max is the largest number of characters. With max 5, "abcdefg" becomes "abcde" and the box
    // comes before the write. A max of zero or below leaves the empty text.
    if (content == ContentKind::Text) {
        if (!max) return {};
        const auto count = static_cast<long long>(charCount(text));
        if (compare(Number(count), *max) <= 0) return {};
        const double keep = std::floor(toDouble(*max));
        Outcome o;
        o.write = firstChars(text, keep <= 0 ? 0 : static_cast<std::size_t>(keep));
        o.errorText = kTooManyChars;
        o.boxBeforeWrite = true;
        return o;
    }
    return {};
}

Outcome ElementModel::arrowStep(std::string_view text, Arrow arrow) const {
    const ContentKind content = widgetContent.value_or(ContentKind::Unknown);

    if (isNumber(content)) {
        const auto max = effectiveMax();
        const auto min = effectiveMin();
        const auto read = readNumber(content, text);
        if (!read) return resetToDefault(min, max);
        const Number v = roundIfFloat(*read);
        // Clamping happens only when both limits exist; a single limit does not stop the step.
        // With Int content, min 0, max 10 and "10", Inc gives 11, clamped to 10.
        Number next = arrow == Arrow::Dec ? sub(v, step) : add(v, step);
        if (min && max) {
            if (compare(next, *min) < 0) {
                next = *min;
            } else if (compare(next, *max) > 0) {
                next = *max;
            }
        }
        return writeNumber(roundIfFloat(next));
    }

    if (content == ContentKind::Values) {
        const auto it = std::find(opts->begin(), opts->end(), text);
        Outcome o;
        if (it == opts->end()) {
            // A value from the controller outside the list (shown as it came): the arrows step
            // into the list from the end they point away from.
            if (!opts->empty()) o.write = arrow == Arrow::Inc ? opts->front() : opts->back();
            return o;
        }
        // At the first option Dec writes nothing, and at the last Inc writes nothing.
        const auto pos = it - opts->begin();
        if (arrow == Arrow::Dec && pos > 0) o.write = (*opts)[static_cast<std::size_t>(pos - 1)];
        if (arrow == Arrow::Inc && pos + 1 < static_cast<long>(opts->size())) {
            o.write = (*opts)[static_cast<std::size_t>(pos + 1)];
        }
        return o;
    }
    return {};
}

void applyOutcome(const Outcome& o, ValueVar& var, const ErrorSink& showError) {
    // The box for a text that was cut comes before the write; every other box follows it.
    if (o.boxBeforeWrite && o.errorText) showError(kErrorTitle, *o.errorText);
    if (o.write) var.setValue(*o.write);
    if (!o.boxBeforeWrite && o.errorText) showError(kErrorTitle, *o.errorText);
}

void ElementModel::evaluateVar(const ErrorSink& showError) {
    const std::string typed = var().get();
    // The mark stays until the owner saves or loads: evaluating the same text again (the focused
    // field at a save) must not forget what was typed.
    if (currVal != typed) valChanged = true;
    const Outcome o = evaluate(typed);
    applyOutcome(o, var(), showError);
    // A text brought back to a bound can match the snapshot, yet the operator changed the field.
    if (o.write && var().get() != typed) valChanged = true;
}

void ElementModel::stepVar(Arrow arrow, const ErrorSink& showError) {
    // Option fields are not marked here.
    if (isNumeric()) setValChanged();
    const Outcome o = arrowStep(var().get(), arrow);
    applyOutcome(o, var(), showError);
}

bool ElementModel::getValChanged() {
    // Recomputes the mark from the snapshot alone, replacing any mark set earlier: a field typed
    // back to its snapshot text reads as unchanged.
    valChanged = currVal != var().get();
    return valChanged;
}

void ElementModel::resetValChanged() {
    valChanged = false;
    // Clears the mark and snapshots the current text. For a caption this throws through var().
    takeSnapshot();
}

void ElementModel::takeSnapshot() { currVal = var().get(); }

}  // namespace gui
