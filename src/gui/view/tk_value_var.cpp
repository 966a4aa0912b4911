/*
 * Forwards a field value's reads and writes to a Tk variable, either a fresh one or a shared one;
 * a shared variable must not be null, or construction throws std::invalid_argument.
 */
#include "gui/view/tk_value_var.h"

#include "values/stored_value.h"

#include <stdexcept>

namespace gui {

TkValueVar::TkValueVar() : var_(std::make_shared<tk::Var>()) {}

TkValueVar::TkValueVar(tk::VarPtr var) : var_(std::move(var)) {
    if (!var_) throw std::invalid_argument("TkValueVar needs a Tk variable");
}

std::string TkValueVar::get() const { return var_->get(); }
void TkValueVar::set(std::string_view text) { var_->set(text); }
void TkValueVar::setNumber(long long n) { var_->setNumber(n); }
void TkValueVar::setNumber(double d) { var_->set(fieldNumberText(d)); }
std::string TkValueVar::tkName() const { return var_->name(); }

}  // namespace gui
