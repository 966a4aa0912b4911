// The value carrier of a field, seen from plain C++.
//
// In the running application a field's value lives in a Tk variable that the widgets, the
// on-screen keyboard and the editors share. The field logic only needs to read and write text
// and numbers, so it works on this interface: the Tk-backed implementation (gui/tk_value_var.h)
// is used by the views, PlainVar by logic that runs without an interpreter and by tests.
#pragma once

#include "values/stored_value.h"

#include <memory>
#include <string>
#include <string_view>

namespace gui {

class ValueVar {
public:
    virtual ~ValueVar() = default;

    virtual std::string get() const = 0;
    virtual void set(std::string_view text) = 0;
    // A number is written as a number; its text is its shortest form ("7", "3.0", "2.5"). A
    // zero is "0.0" whatever its sign: no field shows "-0.0".
    virtual void setNumber(long long n) = 0;
    virtual void setNumber(double d) = 0;

    // Name of the Tk variable behind this value, for -textvariable; empty when there is none.
    virtual std::string tkName() const { return {}; }

    void setValue(const values::Value& v);
};

// A value held as plain text, without Tk.
class PlainVar final : public ValueVar {
public:
    PlainVar() = default;
    explicit PlainVar(std::string text) : text_(std::move(text)) {}

    std::string get() const override { return text_; }
    void set(std::string_view text) override { text_ = std::string(text); }
    void setNumber(long long n) override;
    void setNumber(double d) override;

private:
    std::string text_;
};

using ValueVarPtr = std::shared_ptr<ValueVar>;

// The text a field shows for a double: formatDouble's, with "0.0" for a negative zero (which
// rounding a small negative number, or a limit of 0.0 minus an offset, gives).
std::string fieldNumberText(double d);

}  // namespace gui
