/*
 * Colours the disabled version entry red, or back to the default disabled colour Tk reports for
 * it.
 */
#include "app/view/controller_panel.h"

#include "gui/palette.h"
#include "tk/interp.h"

#include <vector>

namespace app {

void setVersionTextAlarm(const std::string& entry, bool incompatible) {
    if (incompatible) {
        tk::call({entry, "configure", "-disabledforeground", gui::tarvioRed});
        return;
    }
    // {-disabledforeground disabledForeground DisabledForeground <default> <current>}
    const std::vector<tk::Obj> option = tk::call({entry, "configure", "-disabledforeground"}).elements();
    // Index 3 of the option's configure list is its default, so writing it back undoes an earlier
    // red.
    tk::call({entry, "configure", "-disabledforeground", option.at(3)});
}

}  // namespace app
