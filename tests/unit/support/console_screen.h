// A scripted console for the console tests: the video page, the cursor and
// the recorded clock, with the program's screen state reset for each test.
#pragma once

#include <cstdint>
#include <string>

#include "support/program_test.h"

namespace console_test {

// Starts a scripted console of the given rows (video mode 3 unless told),
// records tones and pauses, and puts the screen, direct video, input and box
// state back to the values of a colour display at start-up (each module's
// own reset); no exit step is left, and the end of the program is thrown.
void StartScriptedConsole(int rows, std::uint8_t videoMode = 3);

std::uint8_t CellCharacter(int column, int row);
std::uint8_t CellAttribute(int column, int row);
// The 80 characters of a screen row.
std::string RowText(int row);
// The row's text with the blanks at either end taken off.
std::string TrimmedRow(int row);
// The first column of the row that holds no blank, 0 for a blank row.
int FirstColumnUsed(int row);
// Fills every cell of the screen with the character and attribute.
void FillScreen(std::uint8_t character, std::uint8_t attribute);
// A copy of the whole video page.
std::string VideoSnapshot();

// The unit tests' fixture starts the console of 25 rows.
using ConsoleTest = unit_test::ProgramTest;

} // namespace console_test
