/*
 * Builds the sequence editor's shared description records during static initialisation. Helper
 * factories set colours, widget kinds, limits and defaults, and sixteen() makes a separate record
 * per step for each of the three step fields. The records start without value variables.
 * seqsdict_InitModule later gives each value-carrying record a fresh variable, a step label and an
 * index, and places the step records in the seqsdict_* lists the editor reads.
 * seqsdict_SeqIndexFromLetter maps the chooser's letter to a table position through the chooser
 * record's own option list.
 */
#include "sequences/seqsdict.h"

#include "gui/keyboard_kinds.h"
#include "gui/palette.h"
#include "sequences/seqs.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Every record starts here as a new object, so no two fields share one, with label colours
// tarvioBlue behind tarvioWhite and the given label text.
guiElementDictPtr labelled(const char* text) {
    auto rec = std::make_shared<guiElementDict>();
    rec->bgLabel = gui::tarvioBlue;
    rec->fgLabel = gui::tarvioWhite;
    rec->labelTxt = text;
    return rec;
}

// Integer entry starting at 1 within 1..seqs_PRG_MAX; seqsdict_InitModule later replaces both
// limits with seqs_PRG_MIN and seqs_PRG_MAX.
guiElementDictPtr programRecord() {
    auto rec = labelled("Program");
    rec->withLabel = true;
    rec->wdgType = "Entry";
    rec->wdgContent = "Int";
    rec->borderWidthWdg = 2;
    rec->padYWdg = 2;
    rec->padYLabel = 2;
    rec->maxVal = gui::Number{seqs_PRG_MAX};
    rec->minVal = gui::Number{1LL};
    rec->default_ = 1LL;
    rec->span = 1;
    return rec;
}

// Horizontal selector over seqs_TransitionOptions, starting at "Time"; each record gets its own
// copy of the option list.
guiElementDictPtr transitionRecord() {
    auto rec = labelled("Transition");
    rec->withLabel = true;
    rec->wdgType = "SelectH";
    rec->wdgContent = "Values";
    rec->borderWidthWdg = 2;
    rec->padYWdg = 2;
    rec->padYLabel = 2;
    rec->default_ = std::string("Time");
    rec->opts = std::make_shared<gui::OptionList>(seqs_TransitionOptions());
    rec->span = 1;
    return rec;
}

// Unlabelled decimal entry for a transition time, 0.3..10.0 with one decimal; the editor hands
// this multiplier to seqs_TimeText and seqs_StoreTime.
guiElementDictPtr timeRecord() {
    auto rec = labelled("NrPrg");
    rec->withLabel = false;
    rec->wdgType = "Entry";
    rec->wdgContent = "Float";
    rec->widthWdg = 10;
    rec->borderWidthWdg = 2;
    rec->padYWdg = 2;
    rec->padYLabel = 2;
    rec->maxVal = gui::Number{10.0};
    rec->minVal = gui::Number{0.3};
    rec->default_ = 0.3;
    rec->span = 1;
    rec->decVals = 1;
    rec->multiplier = gui::Number{static_cast<long long>(seqs_TIME_MULTIPLIER)};
    return rec;
}

// Calls make seqs_StepsNum times, so each step owns a distinct record that InitModule can label
// and index on its own.
std::vector<guiElementDictPtr> sixteen(guiElementDictPtr (*make)()) {
    std::vector<guiElementDictPtr> list;
    for (int n = 0; n < seqs_StepsNum; ++n) list.push_back(make());
    return list;
}

// The order of these letters defines the sequence index used by seqsdict_SeqIndexFromLetter, "A" =
// 0 up to "H" = 7.
std::shared_ptr<gui::OptionList> letters() {
    return std::make_shared<gui::OptionList>(gui::OptionList{"A", "B", "C", "D", "E", "F", "G", "H"});
}

guiElementDictPtr caption(const char* text) {
    auto rec = labelled(text);
    rec->withLabel = true;
    rec->onlyLabel = true;
    rec->padYLabel = 0;
    return rec;
}

// Unlabelled widget of the given kind with limits 1..64, the letter options and the default def;
// the chooser and the bar-code entry are built from it.
guiElementDictPtr field(const char* type, const char* content, long long width, values::Value def) {
    auto rec = labelled("");
    rec->withLabel = false;
    rec->btnsBg = gui::tarvioBlue;
    rec->btnActBg = "grey";
    rec->wdgType = type;
    rec->wdgContent = content;
    rec->widthWdg = width;
    rec->widthLabel = 14;
    rec->maxVal = gui::Number{64LL};
    rec->minVal = gui::Number{1LL};
    rec->default_ = std::move(def);
    rec->opts = letters();
    return rec;
}

guiElementDictPtr barcodeEntry() {
    auto rec = field("Entry", "Text", 21, std::string());
    // The controller takes 16 characters of a sequence bar code.
    rec->maxVal = gui::Number{static_cast<long long>(seqs_BARCODE_MAX_CHARS)};
    return rec;
}

// Makes rec the entry at position i of list: appended the first time, found there later.
void placeAt(std::vector<guiElementDictPtr>& list, std::size_t i, const guiElementDictPtr& rec) {
    // Growing only to i + 1 means a repeated seqsdict_InitModule overwrites position i with the
    // same record instead of appending, so each list stays at seqs_StepsNum entries however often
    // it runs.
    if (list.size() <= i) {
        list.resize(i + 1);
    }
    list[i] = rec;
}

}  // namespace

// Each holds seqs_StepsNum records in step order, built before any editor exists.
const std::vector<guiElementDictPtr> seqsPrgsDict_Dictionaries = sixteen(programRecord);
const std::vector<guiElementDictPtr> seqsTrsDict_Dictionaries = sixteen(transitionRecord);
const std::vector<guiElementDictPtr> seqsTimeDict_Dictionaries = sixteen(timeRecord);

const guiElementDictPtr seqsdict_ChooseSeqDict = caption("Choose Sequence");
const guiElementDictPtr seqsdict_CurrentSeqsDict = field("SelectH", "Values", 15, std::string("A"));
const guiElementDictPtr seqsdict_BarcodeSeqDict = caption("Enter Barcode");
const guiElementDictPtr seqsdict_BarcodeEntryDict = barcodeEntry();

std::vector<guiElementDictPtr> seqsdict_PrgDictionaries;
std::vector<guiElementDictPtr> seqsdict_TrDictionaries;
std::vector<guiElementDictPtr> seqsdict_TimeDictionaries;

void seqsdict_InitModule(const seqsdict_VarFactory& newVar) {
    // Without a factory each record gets a gui::PlainVar, so the records can be completed without
    // Tk.
    auto make = [&newVar]() -> gui::ValueVarPtr {
        if (newVar) return newVar();
        return std::make_shared<gui::PlainVar>();
    };
    seqsdict_CurrentSeqsDict->updateVar = make();
    seqsdict_BarcodeEntryDict->updateVar = make();
    for (std::size_t i = 0; i < static_cast<std::size_t>(seqs_StepsNum); ++i) {
        const auto n = std::to_string(i + 1);

        guiElementDict& prg = *seqsPrgsDict_Dictionaries[i];
        // Replaces the 1..seqs_PRG_MAX set by programRecord.
        prg.minVal = gui::Number{seqs_PRG_MIN};
        prg.maxVal = gui::Number{seqs_PRG_MAX};
        prg.widthWdg = 8;
        prg.labelWidth = 8;
        placeAt(seqsdict_PrgDictionaries, i, seqsPrgsDict_Dictionaries[i]);
        prg.index = static_cast<long long>(i);
        prg.updateVar = make();
        // n counts from 1, so position 0 is labelled "Prog 1".
        prg.labelTxt = "Prog " + n;
        prg.withKeyboard = keyboard_NUMPAD;
        prg.colSpanWdg = 2;

        guiElementDict& tr = *seqsTrsDict_Dictionaries[i];
        tr.widthWdg = 8;
        tr.labelWidth = 8;
        placeAt(seqsdict_TrDictionaries, i, seqsTrsDict_Dictionaries[i]);
        tr.index = static_cast<long long>(i);
        tr.updateVar = make();
        tr.labelTxt = "Link  " + n;

        guiElementDict& time = *seqsTimeDict_Dictionaries[i];
        placeAt(seqsdict_TimeDictionaries, i, seqsTimeDict_Dictionaries[i]);
        time.widthWdg = 5;  // "10.0" with room to spare
        time.index = static_cast<long long>(i);
        time.updateVar = make();
        time.withKeyboard = keyboard_NUMPAD;
    }
}

// Example: "C" sits at position 2 and gives 2; "c" or "" is not in the list and gives nullopt.
std::optional<int> seqsdict_SeqIndexFromLetter(std::string_view letter) {
    const auto& opts = *seqsdict_CurrentSeqsDict->opts;
    const auto it = std::find(opts.begin(), opts.end(), letter);
    if (it == opts.end()) return std::nullopt;
    return static_cast<int>(it - opts.begin());
}
