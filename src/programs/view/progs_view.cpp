/*
 * Links the plain program data to Tk: a factory of Tk-backed value variables, and progs_ViewHooks,
 * which registers itself as the editor through progs_SetEditor for as long as it lives, shows
 * program errors as Tk error dialogs and evaluates the focused typed field before a save.
 */
#include "programs/view/progs_view.h"

#include "gui/view/tk_value_var.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/main_thread.h"

progsdict_VarFactory progs_TkVarFactory() {
    // Each call of the factory makes a new Tk variable.
    return []() -> gui::ValueVarPtr { return gui::makeTkVar(); };
}

progs_ViewHooks::progs_ViewHooks(std::vector<wgui_GuiElement*> fields) : fields_(std::move(fields)) {
    tk::MainThread::assertMainThread();
    progs_SetEditor(this);
}

// Sets the editor back to null, so nothing reaches this object once it is gone.
progs_ViewHooks::~progs_ViewHooks() { progs_SetEditor(nullptr); }

void progs_ViewHooks::showError(const std::string& title, const std::string& text) { tk::dialogs().error(title, text); }

void progs_ViewHooks::evaluateFocusedField() {
    if (wgui_GuiElement* field = focusedField()) field->entryEval();
}

wgui_GuiElement* progs_ViewHooks::focusedField() const {
    tk::MainThread::assertMainThread();
    // Tk's focus command gives the focus widget's path, or an empty text when no window of the
    // application has the focus.
    const std::string focus = tk::callText({"focus"});
    if (focus.empty()) return nullptr;
    for (wgui_GuiElement* f : fields_) {
        // Null entries and label-only fields are skipped; the first typed field whose widget is
        // the focus wins.
        if (f == nullptr || f->onlyLabel || f->widget != focus) continue;
        // Option selectors show a text that cannot be typed; only entries are evaluated.
        const bool typed = f->widgetType == gui::WidgetType::Entry ||
                           (f->widgetType == gui::WidgetType::SelectH && f->widgetContent != gui::ContentKind::Values);
        if (typed) return f;
    }
    return nullptr;
}

progs_ParamElements progs_ElementsOf(const std::vector<wgui_GuiElement*>& fields) {
    return progs_ParamElements(fields.begin(), fields.end());
}
