#pragma once
// The system's colours by name (module CommonGui). Each is a Tk colour name, accepted wherever
// Tk takes a colour. tarvioWhite colours text and tarvioCommonBg backgrounds: same value, two
// roles.

#include <array>
#include <string_view>

// Every palette name with its colour, once; the constants, kPalette and CommonGui's names come
// from this list.
#define GUI_PALETTE(GUI_COLOUR)                \
    GUI_COLOUR(tarvioDarkBlue, "darkblue")     \
    GUI_COLOUR(tarvioBlue, "steelblue")        \
    GUI_COLOUR(tarvioWhite, "white")           \
    GUI_COLOUR(tarvioGreen, "SpringGreen3")    \
    GUI_COLOUR(tarvioDarkGreen, "darkgreen")   \
    GUI_COLOUR(tarvioOrange, "DarkGoldenrod1") \
    GUI_COLOUR(tarvioGrey, "grey")             \
    GUI_COLOUR(tarvioDarkGrey, "dimgray")      \
    GUI_COLOUR(tarvioYellow, "gold")           \
    GUI_COLOUR(tarvioRed, "red")               \
    GUI_COLOUR(tarvioBlack, "black")           \
    GUI_COLOUR(tarvioCommonBg, "white")

namespace gui {

#define GUI_PALETTE_CONSTANT(name, colour) inline constexpr char name[] = colour;
GUI_PALETTE(GUI_PALETTE_CONSTANT)
#undef GUI_PALETTE_CONSTANT

struct PaletteEntry {
    std::string_view name;
    std::string_view colour;
};

// Every palette name with its colour, in definition order.
#define GUI_PALETTE_ENTRY(name, colour) PaletteEntry{#name, name},
inline constexpr std::array kPalette{GUI_PALETTE(GUI_PALETTE_ENTRY)};
#undef GUI_PALETTE_ENTRY

}  // namespace gui

// The module's own name for the same constants.
namespace CommonGui {
#define GUI_PALETTE_USING(name, colour) using gui::name;
GUI_PALETTE(GUI_PALETTE_USING)
#undef GUI_PALETTE_USING
}  // namespace CommonGui
