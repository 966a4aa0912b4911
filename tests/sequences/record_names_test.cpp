// The sequence editor's records use only names the element knows.
#include "record_table_check.h"
#include "sequences/seqsdict.h"

#include <gtest/gtest.h>

namespace {

TEST(SequenceRecords, UseOnlyNamesTheElementKnows) {
    for (const auto* table : {&seqsPrgsDict_Dictionaries, &seqsTrsDict_Dictionaries, &seqsTimeDict_Dictionaries}) {
        EXPECT_TRUE(recordcheck::recordNamesKnown(*table));
    }
    EXPECT_TRUE(recordcheck::recordNamesKnown(std::vector<guiElementDictPtr>{
        seqsdict_ChooseSeqDict, seqsdict_CurrentSeqsDict, seqsdict_BarcodeSeqDict, seqsdict_BarcodeEntryDict}));
}

}  // namespace
