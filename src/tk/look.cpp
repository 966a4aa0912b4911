#include "tk/look.h"

#include "tk/interp.h"

namespace tk {

namespace {

// Tk's X11 button padding (3m by 1m) made the text keyboard 1360 pixels wide; the layout
// assumes one pixel on each side.
constexpr int kButtonPad = 1;
// The radio indicator's well: Tk draws it in this colour in both states and its bevel from the
// widget's background, so on white a white well all but vanishes.
constexpr const char* kRadioWell = "gray85";

}  // namespace

void applyLook() {
    const char* classes[] = {"Button", "Radiobutton", "Checkbutton"};
    for (const char* c : classes) {
        const std::string pattern = std::string("*") + c + ".";
        call({"option", "add", pattern + "padX", kButtonPad, "widgetDefault"});
        call({"option", "add", pattern + "padY", kButtonPad, "widgetDefault"});
        // X11 draws the keyboard focus as a ring of the parent's colour (a light-grey frame
        // on the tool's white background) that takes room the layout does not have.
        call({"option", "add", pattern + "highlightThickness", 0, "widgetDefault"});
    }
    call({"option", "add", "*Radiobutton.selectColor", kRadioWell, "widgetDefault"});
    call({"option", "add", "*Checkbutton.selectColor", kRadioWell, "widgetDefault"});
}

}  // namespace tk
