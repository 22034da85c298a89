// Characters stored straight into text video memory, and frames.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

// What the module keeps, decided once by StartDirectVideo (which also puts
// it back for the tests); other modules read it.
struct VideoState {
    std::uint16_t videoSegment = 0xB800;
    bool snowCheck = false; // every store waits for a retrace
};
extern VideoState videoState;

void StartDirectVideo();
void WriteAt(std::uint8_t column, std::uint8_t row, std::uint8_t foreground,
             std::uint8_t background, const CountedString<255>& text);
void DrawFrame(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
               std::uint8_t foreground, std::uint8_t background, std::int16_t style);

// ---- steps of the above, exported for their unit tests ----------------------------

std::uint8_t CurrentVideoMode();
bool HasEnhancedAdapter();
std::uint8_t TextAttribute(std::uint8_t foreground, std::uint8_t background);
std::uint16_t CellOffset(std::uint8_t column, std::uint8_t row);
CountedString<255> EdgeText(std::uint8_t count, std::uint8_t character);
