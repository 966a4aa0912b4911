// A field's value carried by a Tk variable, so that entries, labels and keyboards show it.
// Main thread only, like every Tk variable: workers go through tk::MainThread::invoke.
#pragma once

#include "gui/value_var.h"
#include "tk/var.h"

#include <memory>

namespace gui {

class TkValueVar final : public ValueVar {
public:
    // A new Tk variable with a unique name.
    TkValueVar();
    // Shares an existing Tk variable.
    explicit TkValueVar(tk::VarPtr var);

    std::string get() const override;
    void set(std::string_view text) override;
    void setNumber(long long n) override;
    // Written as fieldNumberText, which our own parser reads back (Tcl would write large
    // values with an exponent).
    void setNumber(double d) override;
    std::string tkName() const override;

    const tk::VarPtr& var() const { return var_; }

private:
    tk::VarPtr var_;
};

inline std::shared_ptr<TkValueVar> makeTkVar() { return std::make_shared<TkValueVar>(); }

}  // namespace gui
