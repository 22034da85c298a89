// Screen state, the palette and the writers every line of the program goes
// through.
#pragma once

#include <array>
#include <cstdint>

#include "common/counted_string.h"

struct ColourPair {
    std::int16_t foreground;
    std::int16_t background;
};

struct PaletteElement {
    std::uint8_t monoForeground, monoBackground, colourForeground, colourBackground;
};

// What the screen module keeps. Other modules read it; they change it only
// through the operations below.
struct ScreenState {
    bool ColourMode = false;
    std::array<PaletteElement, 32> Palette{}; // element e is Palette[e - 1]
    std::int16_t currentElement = 7;
    std::array<std::uint8_t, 16> ColourMap{};
    bool centredOutput = false;
    std::int16_t frameForeground = -1; // -1: no frame requested
    std::int16_t frameBackground = 0;
    bool cursorVisible = true;
    // The text attribute found at start (its low 8 bits), which clearing the
    // screen, the fatal report and the way out return to. Start-up finds it;
    // it is kept here, with the screen that is cleared in it.
    std::uint16_t startupAttribute = 0x07;
};
extern ScreenState screenState;

// Start-up's decisions: a colour display (a monochrome one is SetMonochrome)
// and the attribute found under the cursor.
void SetColourMode(bool colour);
void SetStartupAttribute(std::uint16_t attribute);
// The state as at start-up, for the test support.
void ResetScreenState();

ColourPair ElementColour(int element);
void SetMonochrome();
void SetCentred(bool flag);
void WriteColoured(std::int16_t colour, const CountedString<80>& text);
void WriteLineColoured(std::int16_t colour, const CountedString<80>& text);
// As WriteLineColoured, but every byte of the text shows as its glyph, a
// control byte too: for texts read from a board file, which must not ring
// the bell or break the line.
void WriteLineOfGlyphs(std::int16_t colour, const CountedString<80>& text);
// The same without the end of the line.
void WriteOfGlyphs(std::int16_t colour, const CountedString<80>& text);
void WriteColouredPair(std::int16_t foreground, std::int16_t background,
                       const CountedString<80>& text);
void WriteLineColouredPair(std::int16_t foreground, std::int16_t background,
                           const CountedString<80>& text);
void WriteTitleLine(std::int16_t foreground, std::int16_t background,
                    const CountedString<80>& text);
void EndLine();
void BlankLine();
void TwoBlankLines();
void ClearScreen();
// Asks the next PrepareScreen for a frame in these colours.
void RequestFrame(std::int16_t foreground, std::int16_t background);
void PrepareScreen(std::uint8_t height);
std::uint8_t ScreenRows();
bool SetCursorVisible(bool flag);

// ---- steps of the writers, exported for their unit tests ---------------------------

void SetForeground(std::int16_t colour);
void SetColourPair(std::int16_t foreground, std::int16_t background);
// The rows that ScreenRows answers for a BIOS row byte (rows minus one).
std::uint8_t RowsForBiosByte(std::uint8_t rowByte);
