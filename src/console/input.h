// Keyboard and mouse as one stream of key codes, and the error beep.
#pragma once

#include <cstdint>

using KeyCode = std::uint8_t;

inline constexpr KeyCode kMouseUp = 128;
inline constexpr KeyCode kMouseDown = 129;
inline constexpr KeyCode kMouseLeft = 130;
inline constexpr KeyCode kMouseRight = 131;
inline constexpr KeyCode kRightButton = 132;
inline constexpr KeyCode kLeftButton = 133;

extern bool mousePresent;
extern KeyCode lastKey;
// The last ReadKeyCode found the input ended instead of a key or a mouse
// code: its 13 stands for no key at all.
extern bool inputEndedAtRead;

struct MouseState {
    std::int16_t buttons; // 0 none, 1 left, 2 right, 3 both
    std::int16_t column;  // cells from 0
    std::int16_t row;
};

void DetectMouse();
void SetMousePosition(std::int16_t column, std::int16_t row);
MouseState GetMouseState();
KeyCode ReadKeyCode();
KeyCode WaitKey();
void SettleKeyboard(bool pauseFirst);
void ErrorBeep();
