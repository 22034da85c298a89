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

// What the input module keeps. Other modules read it; a box that accepts
// a key stores it through SetLastKey.
struct InputState {
    bool mousePresent = false;
    KeyCode lastKey = 0;
    // The last ReadKeyCode found the input ended instead of a key or a mouse
    // code: its 13 stands for no key at all.
    bool inputEndedAtRead = false;
};
extern InputState inputState;

void SetLastKey(KeyCode code);
// The state as at start-up, for the test support.
void ResetInputState();

void DetectMouse();
KeyCode ReadKeyCode();
KeyCode WaitKey();
void ErrorBeep();

// ---- steps of the above, exported for their unit tests ----------------------------

struct MouseState {
    std::int16_t buttons; // 0 none, 1 left, 2 right, 3 both
    std::int16_t column;  // cells from 0
    std::int16_t row;
};
void SetMousePosition(std::int16_t column, std::int16_t row);
MouseState GetMouseState();
void SettleKeyboard(bool pauseFirst);
