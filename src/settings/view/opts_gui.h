#pragma once
// opts_OptsGui: the settings editor. Builds one field per general-setting record in a
// "GENERAL SETTINGS" frame (records 0 to 7 in the left column, 8 to 19 in the right), a Save and
// a Close button without commands (the owner sets them), and binds the option rules to the
// arrows of Program Selection, Sequence Selection, Barcode Mode, the switch box, Screw Mode and
// Passcode Enable. The Unit arrows keep their own step; the owner binds its own handlers there.
//
// The owner's order: constructor, LoadAll, UpdateWidgetsEnableState, then operator events; Save
// calls SaveAll. The Passcode field and its keyboard show '*' for every character.
//
// Main thread only. Not copyable; the widgets belong to parentFrame (destroying the pop-up
// destroys them); an editor that dies first leaves them without rule bindings.

#include "gui/view/element.h"
#include "gui/element_model.h"
#include "settings/opts_rules.h"
#include "settings/texts.h"
#include "tk/command.h"
#include "values/stored_value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Completes the records for a new editor with fresh Tk value variables.
void optsdict_InitModule();

class opts_OptsGui {
public:
    // parentFrame: any container managed by grid. toplevelWdg: the window the fields' on-screen
    // keyboards open over. imageFolder: the folder of the fields' images.
    opts_OptsGui(std::string parentFrame, std::optional<std::string> toplevelWdg, std::string_view imageFolder);
    ~opts_OptsGui();
    opts_OptsGui(const opts_OptsGui&) = delete;
    opts_OptsGui& operator=(const opts_OptsGui&) = delete;

    // Shows slot k + 1 of valuesArray in field k (settings/opts_loadsave.h). Changes no state.
    void LoadAll(const std::vector<values::Value>& valuesArray);
    // Evaluates the number and text fields changed since LoadAll (or the last Save) as the
    // field would on leaving it, then stores every field into slot k + 1, all or nothing.
    // Returns opts_SaveValueOk, or the index of the refused field after a box titled "Error"
    // that names it (the array is then unchanged).
    long long SaveAll(std::vector<values::Value>& valuesArray);
    // The initial enable and visibility state from the texts on screen.
    void UpdateWidgetsEnableState();

    // The rule handlers bound to the arrows' <ButtonRelease-1>; eventWidget is the released
    // arrow's path (%W). Public so that tests and the owner can run them directly.
    void Check_GuestPwEn_OnClick(std::string_view eventWidget);
    void Check_ScrewMode_OnClick(std::string_view eventWidget);
    void Check_RemotePrg_OnClcik(std::string_view eventWidget);
    void Check_RemoteSeq_OnClick(std::string_view eventWidget);
    void Check_VnkxTarvioOnClick(std::string_view eventWidget);
    void Check_BarcodeOnClick(std::string_view eventWidget);

    // The Unit field's arrows: when one steps (a release over it, or the keyboard), the handler
    // runs first (right: the right arrow), then the arrow's own step, also when the handler
    // throws. What the owner does when the display unit changes. Installed once; null leaves the
    // arrows as they are.
    using UnitArrowHandler = std::function<void(bool right)>;
    void onUnitArrow(UnitArrowHandler handler);

    // The texts the rules read, as shown now.
    opts_RuleTexts ruleTexts() const;
    // Applies a rule's changes to the fields.
    void apply(const opts_Effects& effects);

    std::optional<std::string> topLevel;
    std::vector<std::unique_ptr<wgui_GuiElement>> optsWdgs;  // by record index
    std::string optsFrame;
    std::string leftSubFrame;
    std::string rightSubFrame;
    std::string btnsFrame;
    std::string btnSave;
    std::string btnClose;

    std::string remPrgName, remSeqName, barCodeName, vnkxTarvioName, screwModeName, guestPwEnName, guestPwSetName;
    long long remPrgInd = -1, remSeqInd = -1, barCodeInd = -1, vnkxTarvioInd = -1, screwModeInd = -1, guestPwEnInd = -1,
              guestPwSetInd = -1;

private:
    wgui_GuiElement& field(long long index) const;
    std::string text(long long index) const;
    void bindRule(const wgui_GuiElement& elem, void (opts_OptsGui::*handler)(std::string_view));
    std::vector<std::string> texts() const;

    std::vector<tk::Command> ruleCommands_;
    std::vector<std::pair<std::string, std::size_t>> ruleBindings_;  // arrow path, command
    std::vector<std::string> loadedTexts_;  // what LoadAll (or the last Save) left in each field
    void unitArrow(bool right);
    UnitArrowHandler unitHandler_;
    tk::Command unitIncCmd_, unitDecCmd_;
    tk::Obj unitIncStep_, unitDecStep_;  // the Unit arrows' own commands
};
