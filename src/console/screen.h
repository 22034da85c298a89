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

extern bool ColourMode;
extern std::array<PaletteElement, 32> Palette; // element e is Palette[e - 1]
extern std::int16_t currentElement;
extern std::array<std::uint8_t, 16> ColourMap;
extern bool centredOutput;
extern std::int16_t frameForeground;
extern std::int16_t frameBackground;
extern bool cursorVisible;

ColourPair ElementColour(int element);
void SetMonochrome();
void SetForeground(std::int16_t colour);
void SetColourPair(std::int16_t foreground, std::int16_t background);
void SetCentred(bool flag);
void WriteColoured(std::int16_t colour, const CountedString<80>& text);
void WriteLineColoured(std::int16_t colour, const CountedString<80>& text);
void WriteColouredPair(std::int16_t foreground, std::int16_t background,
                       const CountedString<80>& text);
void WriteLineColouredPair(std::int16_t foreground, std::int16_t background,
                           const CountedString<80>& text);
void WriteBar(std::int16_t foreground, std::int16_t background, const CountedString<80>& text);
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
// The rows that ScreenRows answers for a BIOS row byte (rows minus one).
std::uint8_t RowsForBiosByte(std::uint8_t rowByte);
bool SetCursorVisible(bool flag);
