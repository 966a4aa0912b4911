// Stand-in for the element's keyboard pop-up, which lives in gui/element_keyboard.cpp with the
// on-screen keyboards. Delete this file in the commit that adds that one.
#include "gui/element.h"

#include <stdexcept>

namespace {
[[noreturn]] void notBuilt() { throw std::logic_error("the on-screen keyboard pop-up is not available"); }
}  // namespace

void wgui_GuiElement::closeWidgetKeyboard() { notBuilt(); }
void wgui_GuiElement::closeWidgetKeyboardWithEval() { notBuilt(); }
void wgui_GuiElement::toggleWidgetKeyboardUpperCase() { notBuilt(); }
void wgui_GuiElement::openWidgetKeyboard() { notBuilt(); }
