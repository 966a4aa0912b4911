// Names in a field record that the element does not know: a widget type or content kind outside
// the lists, a keyboard kind that is none of the four, a relief or anchor Tk does not take, an
// "Entry" or "SelectH" without its content kind. The element handles each quietly (builds
// nothing, skips the check, fails at build time); tables of records are checked with this in
// their tests (record_table_check.h).
#pragma once

#include "gui/guielementdict.h"

#include <string>
#include <vector>

namespace recordcheck {

// One text per fault, naming the key and the value; empty for a sound record.
std::vector<std::string> recordNameFaults(const guiElementDict& rec);

}  // namespace recordcheck
