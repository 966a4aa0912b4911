// Description records of the sequence editor's fields: the chooser, the bar code and the three
// fields of each of the 16 steps. Built once at start-up without value variables;
// seqsdict_InitModule completes them at every build of the editor. Plain C++: the editor hands
// in the factory of its Tk variables.
#pragma once

#include "gui/guielementdict.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Step records in step order (position N-1 = step N): program numbers, transition modes and
// transition times.
extern const std::vector<guiElementDictPtr> seqsPrgsDict_Dictionaries;
extern const std::vector<guiElementDictPtr> seqsTrsDict_Dictionaries;
extern const std::vector<guiElementDictPtr> seqsTimeDict_Dictionaries;

// The editor's left column.
extern const guiElementDictPtr seqsdict_ChooseSeqDict;     // caption "Choose Sequence"
extern const guiElementDictPtr seqsdict_CurrentSeqsDict;   // chooser "A".."H"
extern const guiElementDictPtr seqsdict_BarcodeSeqDict;    // caption "Enter Barcode"
extern const guiElementDictPtr seqsdict_BarcodeEntryDict;  // the sequence bar code (16 characters)

// Empty until the first seqsdict_InitModule; then the same record objects as the module lists,
// 16 each, whatever the number of calls.
extern std::vector<guiElementDictPtr> seqsdict_PrgDictionaries;
extern std::vector<guiElementDictPtr> seqsdict_TrDictionaries;
extern std::vector<guiElementDictPtr> seqsdict_TimeDictionaries;

using seqsdict_VarFactory = std::function<gui::ValueVarPtr()>;

// Gives every record that carries a value a new variable from newVar (the editor passes Tk
// variables; without a factory plain ones), and sets the step labels "Prog N" and "Link  N",
// widths, program limits 0..64, keyboards and indices. Main thread when the variables are Tk's.
void seqsdict_InitModule(const seqsdict_VarFactory& newVar = {});

// The chooser's letter as a table position, by its place in the chooser's options
// ("A".."H" = 0..7); nullopt for any other text.
std::optional<int> seqsdict_SeqIndexFromLetter(std::string_view letter);
