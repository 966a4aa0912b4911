/*
 * Builds widget names and window paths as plain text and asks Tk whether a window exists.
 * uniqueName keeps only the ASCII letters and digits of a stem, lower-cases its first kept
 * character, puts "w" in front when that character is a digit, and appends a process-wide counter.
 */
#include "tk/widgets.h"

#include "tk/interp.h"

#include <atomic>

namespace tk {

namespace {
// One counter for every uniqueName call, so no two names it returns are equal, whatever their
// stems.
std::atomic<unsigned long> g_widgetCounter{0};
}

std::string screenPosition(int x, int y) {
    std::string position = "+";
    position += std::to_string(x);
    position += '+';
    position += std::to_string(y);
    return position;
}

std::string uniqueName(std::string_view stem) {
    std::string name;
    for (char c : stem) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        if (!lower && !upper && !digit) continue;
        // Only the first kept character is changed: "9a" gives "w9a", "AbC" gives "abC", before
        // the number is added.
        if (name.empty()) {
            if (digit) name.push_back('w');
            name.push_back(upper ? static_cast<char>(c - 'A' + 'a') : c);
        } else {
            name.push_back(c);
        }
    }
    if (name.empty()) name.push_back('w');
    name += std::to_string(++g_widgetCounter);
    return name;
}

std::string childPath(std::string_view parent, std::string_view name) {
    std::string path(parent);
    // The root path "." already ends in a dot, so no second one is added.
    if (path != ".") path.push_back('.');
    path += name;
    return path;
}

std::string_view lastComponent(std::string_view path) {
    const size_t dot = path.rfind('.');
    // A path with no dot comes back whole; "." gives an empty name.
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

bool windowExists(std::string_view path) {
    // Once Tk is down, winfo is never called and every path reads as missing.
    if (!Interp::current().tkAlive()) return false;
    return callText({"winfo", "exists", path}) == "1";
}

}  // namespace tk
