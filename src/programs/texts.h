#pragma once
// The texts of the program editor's boxes and pop-ups, each defined once here.

#include <string>
#include <string_view>

#include "gui/texts.h"
#include "values/version.h"

class progs_SaveError;

// Title of the number-pad pop-up and the texts of the navigation's boxes.
inline constexpr const char* progs_SelectProgramTitle = "Select Program";
inline constexpr const char* progs_InvalidProgramTitle = "ERROR";
inline constexpr const char* progs_InvalidProgramText =
    "Invalid Program.\nPlease insert a program in range from 1 to 64.";
inline constexpr const char* progs_SaveCurrentFailedText = "Invalid Program Number. Save Current Program failed.";
// The version table of the firmware tooltip.
inline constexpr std::string_view progs_VersionsText = ZEPHRIN_VERSIONS_STRING;

// What the editor tells the operator when a save stops at a field whose text is no number:
// "Error" box text naming the field (its label without the unit) and the text.
std::string progs_SaveFailedText(const progs_SaveError& error);
// The "Error" box of a program that holds values its fields cannot show; `lines` names them,
// one line each, each line starting with a line end.
std::string progs_UnshownValuesText(int progNumber, const std::string& lines);
