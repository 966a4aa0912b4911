/*
 * Routes a stored value to the setter for its held type, and gives PlainVar its number texts.
 */
#include "gui/value_var.h"

#include <variant>

namespace gui {

void ValueVar::setValue(const values::Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) {
        setNumber(*i);
    } else if (const auto* d = std::get_if<double>(&v)) {
        setNumber(*d);
    } else {
        set(std::get<std::string>(v));
    }
}

void PlainVar::setNumber(long long n) { text_ = values::toText(n); }
void PlainVar::setNumber(double d) { text_ = fieldNumberText(d); }

// -0.0 compares equal to 0.0, so every zero is formatted as positive zero.
std::string fieldNumberText(double d) { return values::formatDouble(d == 0.0 ? 0.0 : d); }

}  // namespace gui
