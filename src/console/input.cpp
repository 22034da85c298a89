// Keyboard and mouse as one stream of key codes, and the error beep.
//
// The mouse is a four-way motion device: at every read the pointer is put on
// the rest cell, and a move of more than one cell away from it, or a button,
// gives a code. Extended keys give 128 plus their scan code, so the three
// sources share the codes from 128 up.
#include "console/input.h"

#include "pc/pc.h"

InputState inputState;

namespace {

constexpr std::int16_t kRestColumn = 40;
constexpr std::int16_t kRestRow = 13;
constexpr std::int16_t kDeadZone = 1;
constexpr unsigned kButtonPauseMillis = 150;
constexpr unsigned kSettleMillis = 125;

// The code the mouse makes in one poll, 0 for none. Motion beats a button.
KeyCode MouseCode(const MouseState& state) {
    KeyCode code = 0;
    if (state.buttons == 1) {
        code = kLeftButton;
    } else if (state.buttons == 2) {
        code = kRightButton;
    }
    if (state.row - kRestRow > kDeadZone) {
        code = kMouseDown;
    } else if (kRestRow - state.row > kDeadZone) {
        code = kMouseUp;
    } else if (state.column - kRestColumn > kDeadZone) {
        code = kMouseRight;
    } else if (kRestColumn - state.column > kDeadZone) {
        code = kMouseLeft;
    }
    return code;
}

// A key from the keyboard: its character, or 128 plus the scan code of an
// extended key. Scan codes above 127 (Alt+9, Alt+0, Alt+-, Alt+=, Ctrl+PgUp
// and the like) have no code of their own; such a key is dropped and the
// next one read.
KeyCode KeyboardCode() {
    for (;;) {
        std::uint8_t character = pc::ReadKey();
        if (character != 0) {
            return character;
        }
        std::uint8_t scan = pc::ReadKey();
        if (scan <= 127) {
            return static_cast<KeyCode>(128 + scan);
        }
    }
}

} // namespace

void SetLastKey(KeyCode code) {
    inputState.lastKey = code;
}

void ResetInputState() {
    inputState = InputState{};
}

void DetectMouse() {
    if (pc::PeekWord(0x0000, 0x00CC) == 0) {
        return;
    }
    pc::Registers regs;
    regs.ax = 0x0000;
    pc::MouseService(regs);
    inputState.mousePresent = regs.ax != 0;
}

void SetMousePosition(std::int16_t column, std::int16_t row) {
    pc::Registers regs;
    regs.ax = 0x0004;
    regs.cx = static_cast<std::uint16_t>(8 * column - 1);
    regs.dx = static_cast<std::uint16_t>(8 * row - 1);
    pc::MouseService(regs);
}

MouseState GetMouseState() {
    pc::Registers regs;
    regs.ax = 0x0003;
    pc::MouseService(regs);
    MouseState state{};
    bool left = (regs.bx & 0x01) != 0;
    bool right = (regs.bx & 0x02) != 0;
    state.buttons = static_cast<std::int16_t>(left && right ? 3 : left ? 1 : right ? 2 : 0);
    state.column = static_cast<std::int16_t>(regs.cx / 8);
    state.row = static_cast<std::int16_t>(regs.dx / 8);
    return state;
}

KeyCode ReadKeyCode() {
    if (inputState.mousePresent) {
        SetMousePosition(kRestColumn, kRestRow);
    }
    KeyCode mouseCode = 0;
    inputState.inputEndedAtRead = false;
    for (;;) {
        if (inputState.mousePresent) {
            mouseCode = MouseCode(GetMouseState());
        }
        // A mouse code wins; a pending key waits for the next call.
        if (mouseCode != 0 || pc::KeyPressed()) {
            break;
        }
        // Chosen: once input has ended the keyboard answers Enter at once, so
        // a notice goes on.
        if (pc::KeyboardEnded()) {
            inputState.inputEndedAtRead = true;
            break;
        }
        pc::Idle();
    }
    if (mouseCode == 0) {
        return KeyboardCode();
    }
    if (mouseCode == kLeftButton || mouseCode == kRightButton) {
        // One click is one code.
        pc::Delay(kButtonPauseMillis);
    }
    return mouseCode;
}

KeyCode WaitKey() {
    inputState.lastKey = ReadKeyCode();
    return inputState.lastKey;
}

void SettleKeyboard(bool pauseFirst) {
    if (pauseFirst) {
        pc::Delay(kSettleMillis);
    }
    while (pc::KeyPressed()) {
        while (pc::KeyPressed()) {
            ReadKeyCode();
        }
        pc::Delay(kSettleMillis);
    }
}

void ErrorBeep() {
    pc::Sound(1500);
    pc::Delay(3);
    pc::Sound(500);
    pc::Delay(5);
    pc::NoSound();
    SettleKeyboard(true);
}
