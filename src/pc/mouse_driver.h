// The state of the mouse driver behind interrupt 33h, and how an xterm mouse
// report changes it.
#pragma once

#include <cstdint>

#include "pc/key_decoder.h"

namespace pc {

inline constexpr int kPixelsPerCell = 8;

struct MouseDriver {
    std::uint16_t buttons = 0; // bit 0 left, bit 1 right
    std::uint16_t x = 0;       // pixels, 8 a cell, from 0
    std::uint16_t y = 0;
};

// The report's cell becomes the position (column c is x = 8 × (c − 1)); a
// press sets its button, a release clears it; the middle button and the wheel
// only move. Answers whether the buttons changed.
bool ApplyMouseReport(MouseDriver& driver, const SgrMouseReport& report);

} // namespace pc
