#pragma once
// Description records of four text buttons (Download, Read, Save, Open). Built when the program
// loads; no editor builds an element from them and nothing reads them.

#include <functional>
#include <vector>

#include "gui/guielementdict.h"

extern const guiElementDictPtr zephrindict_BtnDownloadDict;
extern const guiElementDictPtr zephrindict_BtnReadDict;
extern const guiElementDictPtr zephrindict_BtnSaveDict;
extern const guiElementDictPtr zephrindict_BtnOpenTerminalDict;

// In this order: Download, Read, Save, Open.
extern const std::vector<guiElementDictPtr> zephrindict_Dictionaries;

// Gives each record, in list order, a new value variable, width 10 and height 2. `makeVar`
// makes the variable (a Tk one in the application; the view side passes it in). Nothing in the
// tool calls it.
void zephrindict_InitModule(const std::function<gui::ValueVarPtr()>& makeVar);
