// Characters stored straight into text video memory, and frames.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

extern std::uint16_t videoSegment;
extern bool snowCheck;

void StartDirectVideo();
void DetectVideo();
std::uint8_t CurrentVideoMode();
bool HasEnhancedAdapter();

std::uint8_t TextAttribute(std::uint8_t foreground, std::uint8_t background);
std::uint16_t CellOffset(std::uint8_t column, std::uint8_t row);
CountedString<255> EdgeText(std::uint8_t count, std::uint8_t character);
void WriteCells(std::uint8_t column, std::uint8_t row, std::uint8_t attribute,
                const CountedString<255>& text);
void WriteAt(std::uint8_t column, std::uint8_t row, std::uint8_t foreground,
             std::uint8_t background, const CountedString<255>& text);
void DrawFrame(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
               std::uint8_t foreground, std::uint8_t background, std::int16_t style);
