#pragma once
// The program editor on screen as the plain tests install it: boxes and the focused-field
// evaluation go to functions the test sets (none: nothing happens).

#include <functional>
#include <string>

#include "programs/progs.h"

namespace progstest {

struct TestEditor : progs_Editor {
    std::function<void(const std::string& title, const std::string& text)> box;
    std::function<void()> focus;

    void showError(const std::string& title, const std::string& text) override {
        if (box) box(title, text);
    }
    void evaluateFocusedField() override {
        if (focus) focus();
    }
};

}  // namespace progstest
