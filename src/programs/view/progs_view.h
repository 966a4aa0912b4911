#pragma once
// The Tk side of the program data: value variables as Tk variables, error boxes through
// tk::dialogs(), and the evaluation of the focused parameter field before a save.
// Everything here runs on the Tk main thread.

#include "gui/view/element.h"
#include "programs/progs.h"

#include <string>
#include <vector>

// Makes Tk-backed value variables, for progs_InitData / progsdict_InitModule in the application.
progsdict_VarFactory progs_TkVarFactory();

// The editor on screen (progs_Editor) while it lives: program errors show as
// tk::dialogs().error boxes, and the focused-field evaluation evaluates whichever of `fields`
// holds the keyboard focus (its entry is Tk's focus widget) with the element's own evaluation, so
// a number still being typed is brought within its limits before the save. The editor creates
// one over progsParamsWdg and keeps it as long as the fields; its destruction uninstalls it.
// Not copyable.
class progs_ViewHooks : public progs_Editor {
public:
    explicit progs_ViewHooks(std::vector<wgui_GuiElement*> fields);
    ~progs_ViewHooks() override;
    progs_ViewHooks(const progs_ViewHooks&) = delete;
    progs_ViewHooks& operator=(const progs_ViewHooks&) = delete;

    void showError(const std::string& title, const std::string& text) override;
    void evaluateFocusedField() override;

    // The field whose entry has the focus, or null.
    wgui_GuiElement* focusedField() const;

private:
    std::vector<wgui_GuiElement*> fields_;
};

// The elements as the plain operations take them (LoadAllValues, SaveAllValues).
progs_ParamElements progs_ElementsOf(const std::vector<wgui_GuiElement*>& fields);
