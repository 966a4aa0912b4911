// For the tests of a module's field records: every record of a table uses only names the element
// knows (recordcheck::recordNameFaults). No Tcl: link zephrin_record_check.
//
//   EXPECT_TRUE(recordcheck::recordNamesKnown(myRecords()));
//
// A table is any range of guiElementDict or guiElementDictPtr (a null pointer is a fault), or of
// pairs whose second is one of those (a map from key to record); the key names the record in
// the message, else its position and labelTxt.
#pragma once

#include "gui/guielementdict.h"
#include "record_check.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

namespace recordcheck {

namespace detail {

inline const guiElementDict* recordOf(const guiElementDict& r) { return &r; }
inline const guiElementDict* recordOf(const std::shared_ptr<guiElementDict>& r) { return r.get(); }
inline const guiElementDict* recordOf(const std::shared_ptr<const guiElementDict>& r) { return r.get(); }

}  // namespace detail

template <class Table>
::testing::AssertionResult recordNamesKnown(const Table& table) {
    std::ostringstream faults;
    std::size_t count = 0;
    std::size_t pos = 0;
    for (const auto& item : table) {
        const guiElementDict* rec = nullptr;
        std::ostringstream name;
        if constexpr (requires { item.second; }) {
            name << "'" << item.first << "'";
            rec = detail::recordOf(item.second);
        } else {
            name << "record " << pos;
            rec = detail::recordOf(item);
            if (rec != nullptr && rec->labelTxt) name << " (" << *rec->labelTxt << ")";
        }
        ++pos;
        if (rec == nullptr) {
            faults << "\n  " << name.str() << ": no record";
            ++count;
            continue;
        }
        for (const std::string& f : recordNameFaults(*rec)) {
            faults << "\n  " << name.str() << ": " << f;
            ++count;
        }
    }
    if (count == 0) return ::testing::AssertionSuccess() << pos << " records, every name known";
    return ::testing::AssertionFailure() << count << " unknown name(s) in " << pos << " records:" << faults.str();
}

}  // namespace recordcheck
