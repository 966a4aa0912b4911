#pragma once
// Widget names for records that have no name of their own.

#include <string>
#include <string_view>

namespace tk {

// A child name made from stem: letters and digits only (no "_", which handlers use to split
// suffixes like "_btnDec"), a lower-case first letter, and a number that makes it unique in
// this process. "Torque Targ" -> "torqueTarg17"; an empty stem gives "w17".
std::string uniqueName(std::string_view stem = "w");
// The position part of a `wm geometry` ("+x+y").
std::string screenPosition(int x, int y);

// parent "." + "name" -> ".name"; ".a" + "name" -> ".a.name".
std::string childPath(std::string_view parent, std::string_view name);

// The last component of a widget path: ".a.b.entryX" -> "entryX".
std::string_view lastComponent(std::string_view path);

// Whether the window exists ("winfo exists"; main thread only). False for every path once the
// application's main window is destroyed.
bool windowExists(std::string_view path);

}  // namespace tk
