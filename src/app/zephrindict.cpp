/*
 * Builds four shared button description records during static initialization. All of them have the
 * same blue-and-white colours and grey active background and differ only in label and button text.
 * zephrindict_InitModule later fills in the variable and size of those same objects through the
 * list.
 */
#include "app/zephrindict.h"

#include <memory>

#include "gui/palette.h"

namespace {

guiElementDictPtr button(const char* label, const char* text) {
    auto rec = std::make_shared<guiElementDict>();
    rec->withLabel = false;
    rec->labelTxt = label;
    rec->bgLabel = gui::tarvioBlue;
    rec->fgLabel = gui::tarvioWhite;
    rec->btnsBg = gui::tarvioBlue;
    rec->btnActBg = "grey";
    rec->wdgType = "Button";
    rec->wdgContent = "Text";
    rec->txtWdg = text;
    return rec;
}

}  // namespace

const guiElementDictPtr zephrindict_BtnDownloadDict = button("Serial Number", "Download");
const guiElementDictPtr zephrindict_BtnReadDict = button("Serial Number", "Read");
const guiElementDictPtr zephrindict_BtnSaveDict = button("Save", "Save");
const guiElementDictPtr zephrindict_BtnOpenTerminalDict = button("Serial Number", "Open");

const std::vector<guiElementDictPtr> zephrindict_Dictionaries = {
    zephrindict_BtnDownloadDict, zephrindict_BtnReadDict, zephrindict_BtnSaveDict, zephrindict_BtnOpenTerminalDict};

void zephrindict_InitModule(const std::function<gui::ValueVarPtr()>& makeVar) {
    // The pointers are const but the records are not, so this changes the objects the four globals
    // point to; a second call replaces each variable.
    for (const guiElementDictPtr& rec : zephrindict_Dictionaries) {
        rec->updateVar = makeVar();
        rec->widthWdg = 10;
        rec->heightWdg = 2;
    }
}
