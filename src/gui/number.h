// A number as a field holds it: a whole number or a double, kept apart so that a limit held as 3
// is written back as "3" and one held as 3.0 as "3.0".
#pragma once

#include "values/stored_value.h"

#include <string>
#include <variant>

namespace gui {

using Number = std::variant<long long, double>;

double toDouble(const Number& n);
bool isWhole(const Number& n);  // held as a whole number

// Arithmetic as a script language does it: whole op whole stays whole (saturating instead of
// overflowing), anything with a double is a double.
Number add(const Number& a, const Number& b);
Number sub(const Number& a, const Number& b);

// Exact comparison of any two numbers: <0, 0, >0.
int compare(const Number& a, const Number& b);

values::Value toValue(const Number& n);

}  // namespace gui
