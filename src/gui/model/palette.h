#pragma once
// The system's colours by name (module CommonGui). Each is a Tk colour name, accepted wherever
// Tk takes a colour. tarvioWhite colours text and tarvioCommonBg backgrounds: same value, two
// roles.

#include <array>
#include <string_view>

namespace gui {

inline constexpr char tarvioDarkBlue[] = "darkblue";
inline constexpr char tarvioBlue[] = "steelblue";
inline constexpr char tarvioWhite[] = "white";
inline constexpr char tarvioGreen[] = "SpringGreen3";
inline constexpr char tarvioDarkGreen[] = "darkgreen";
inline constexpr char tarvioOrange[] = "DarkGoldenrod1";
inline constexpr char tarvioGrey[] = "grey";
inline constexpr char tarvioDarkGrey[] = "dimgray";
inline constexpr char tarvioYellow[] = "gold";
inline constexpr char tarvioRed[] = "red";
inline constexpr char tarvioBlack[] = "black";
inline constexpr char tarvioCommonBg[] = "white";

struct PaletteEntry {
    std::string_view name;
    std::string_view colour;
};

// Every palette name with its colour, in definition order.
inline constexpr std::array<PaletteEntry, 12> kPalette{{
    {"tarvioDarkBlue", tarvioDarkBlue},
    {"tarvioBlue", tarvioBlue},
    {"tarvioWhite", tarvioWhite},
    {"tarvioGreen", tarvioGreen},
    {"tarvioDarkGreen", tarvioDarkGreen},
    {"tarvioOrange", tarvioOrange},
    {"tarvioGrey", tarvioGrey},
    {"tarvioDarkGrey", tarvioDarkGrey},
    {"tarvioYellow", tarvioYellow},
    {"tarvioRed", tarvioRed},
    {"tarvioBlack", tarvioBlack},
    {"tarvioCommonBg", tarvioCommonBg},
}};

}  // namespace gui

// The module's own name for the same constants.
namespace CommonGui {
using gui::tarvioBlack;
using gui::tarvioBlue;
using gui::tarvioCommonBg;
using gui::tarvioDarkBlue;
using gui::tarvioDarkGreen;
using gui::tarvioDarkGrey;
using gui::tarvioGreen;
using gui::tarvioGrey;
using gui::tarvioOrange;
using gui::tarvioRed;
using gui::tarvioWhite;
using gui::tarvioYellow;
}  // namespace CommonGui
