// Keyboard and mouse input: the dead zone around the rest cell, motion and
// buttons, extended keys, the settle pause and the error beep.
#include "console/input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "seams/seam.h"
#include "support/console_screen.h"

namespace {

using console_test::ConsoleTest;

// A driver report with the pointer in the middle of a text cell (from 0).
seam::MouseReport AtCell(int column, int row, std::uint16_t buttons = 0) {
    // The driver's positions are in units of 8 to a cell: column 39 becomes 8 * 39 + 3 = 315, and
    // 315 / 8 gives 39 back.
    return {buttons, static_cast<std::uint16_t>(8 * column + 3),
            static_cast<std::uint16_t>(8 * row + 3)};
}

class InputTest : public ConsoleTest {
  protected:
    // The script goes in before DetectMouse so that a driver is found, and later polls take its
    // reports in turn. A failed ASSERT here ends only this helper, not the test that called it.
    void UseMouse(std::vector<seam::MouseReport> reports) {
        seam::UseScriptedMouse(std::move(reports));
        DetectMouse();
        ASSERT_TRUE(inputState.mousePresent);
    }
};

TEST_F(InputTest, NoMouseDriverLeavesTheKeyboardAlone) {
    DetectMouse();
    EXPECT_FALSE(inputState.mousePresent);
    seam::PushKeys("a");
    EXPECT_EQ(ReadKeyCode(), 'a');
}

TEST_F(InputTest, RestCellReadsBackAsColumn39Row12) {
    UseMouse({});
    // Positions are set counting from 1 but read back counting from 0, so 40, 13 here is 39, 12 in
    // the reports.
    SetMousePosition(40, 13);
    MouseState state = GetMouseState();
    EXPECT_EQ(state.column, 39);
    EXPECT_EQ(state.row, 12);
    EXPECT_EQ(state.buttons, 0);
}

TEST_F(InputTest, ButtonStatesComeFromTheLowTwoBits) {
    // The last report's 4 is binary 100: its low two bits are 0, so it reads as no button.
    UseMouse({AtCell(39, 12, 1), AtCell(39, 12, 2), AtCell(39, 12, 3), AtCell(39, 12, 4)});
    EXPECT_EQ(GetMouseState().buttons, 1);
    EXPECT_EQ(GetMouseState().buttons, 2);
    EXPECT_EQ(GetMouseState().buttons, 3);
    EXPECT_EQ(GetMouseState().buttons, 0);
}

// Each code stands for a move of more than one cell away from column 40,
// row 13; the pointer placed there reads back as column 39, row 12.
TEST_F(InputTest, MotionOutsideTheDeadZoneMakesACode) {
    struct Case {
        int column, row;
        KeyCode code; // 0: no code, the pending key comes through
    };
    // Columns 39 to 41 and rows 12 to 14 are quiet; 38 and 42, or 11 and 15, are the first to
    // count. At 0, 0 both axes have moved and the row decides, hence up and not left.
    const Case cases[] = {
        {39, 12, 0},           {39, 11, kMouseUp},    {39, 10, kMouseUp},   {39, 13, 0},
        {39, 14, 0},           {39, 15, kMouseDown},  {38, 12, kMouseLeft}, {40, 12, 0},
        {41, 12, 0},           {42, 12, kMouseRight}, {0, 0, kMouseUp},     {79, 24, kMouseDown},
        {79, 13, kMouseRight}, {79, 15, kMouseDown}, // rows are tested before columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.column) + " row " + std::to_string(c.row));
        // A mouse code leaves the "k" unread, so each case needs a fresh console without the keys
        // and time of the one before.
        console_test::StartScriptedConsole(25);
        UseMouse({AtCell(c.column, c.row)});
        seam::PushKeys("k");
        KeyCode expected = c.code == 0 ? KeyCode{'k'} : c.code;
        EXPECT_EQ(ReadKeyCode(), expected);
        EXPECT_EQ(seam::RecordedMillis(), 0u);
    }
}

TEST_F(InputTest, ButtonsMakeCodesAndPause150Milliseconds) {
    // The pointer stays in the rest cell, so only the buttons can make a code. The recorded time
    // adds up over both reads.
    UseMouse({AtCell(39, 12, 1), AtCell(39, 12, 2)});
    EXPECT_EQ(ReadKeyCode(), kLeftButton);
    EXPECT_EQ(seam::RecordedMillis(), 150u);
    EXPECT_EQ(ReadKeyCode(), kRightButton);
    EXPECT_EQ(seam::RecordedMillis(), 300u);
}

TEST_F(InputTest, MotionBeatsAClickInTheSamePoll) {
    UseMouse({AtCell(39, 15, 1)});
    EXPECT_EQ(ReadKeyCode(), kMouseDown);
    // No time has passed: the motion is answered without the 150 millisecond pause of a click.
    EXPECT_EQ(seam::RecordedMillis(), 0u);
}

TEST_F(InputTest, BothButtonsTogetherMakeNoCode) {
    UseMouse({AtCell(39, 12, 3), AtCell(39, 12, 3)});
    seam::PushKeys("k");
    EXPECT_EQ(ReadKeyCode(), 'k');
}

TEST_F(InputTest, MouseCodeComesBeforeAPendingKey) {
    UseMouse({AtCell(39, 15)});
    seam::PushKeys("k");
    EXPECT_EQ(ReadKeyCode(), kMouseDown);
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(ReadKeyCode(), 'k');
}

TEST_F(InputTest, MouseWaitsOutQuietPollsUntilItMoves) {
    // No key is pushed, so the read must go on polling past three reports inside the dead zone
    // until column 37.
    UseMouse({AtCell(39, 12), AtCell(40, 13), AtCell(39, 12), AtCell(37, 12)});
    EXPECT_EQ(ReadKeyCode(), kMouseLeft);
}

TEST_F(InputTest, KeysGiveTheirCharacterOr128PlusTheScanCode) {
    struct Case {
        std::string bytes;
        KeyCode code;
    };
    // Up is 128 + 0x48 = 200. Scan codes from 0x80 would give 256 or more, beyond a byte, so both
    // bytes of such a key are dropped and the read goes on. The explicit lengths keep std::string
    // from stopping at the 0.
    const Case cases[] = {
        {"y", 'y'},
        {"\r", 13},
        {"\x1b", 27},
        {std::string("\0\x48", 2), 200},  // Up
        {std::string("\0\x3b", 2), 187},  // F1
        {std::string("\0\x01", 2), 129},  // Alt+Esc: the same code as the mouse going down
        {"\xc8", 200},                    // Alt+200 typed on the keypad: the same again
        {std::string("\0\x84y", 3), 'y'}, // Ctrl+PgUp has no code and is dropped
        {std::string("\0\x80\0\x81\0\x48", 6), 200}, // Alt+9, Alt+0 dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        seam::PushKeys(c.bytes);
        EXPECT_EQ(ReadKeyCode(), c.code);
        EXPECT_FALSE(pc::KeyPressed());
    }
}

TEST_F(InputTest, ChosenEndedInputAnswersEnterAtOnceAndSaysSo) {
    seam::PushKeys("\r");
    seam::EndKeys();
    EXPECT_EQ(ReadKeyCode(), 13); // a real Enter
    // Both reads return 13; only this flag tells a pressed Enter from one that stands for ended
    // input.
    EXPECT_FALSE(inputState.inputEndedAtRead);
    EXPECT_EQ(ReadKeyCode(), 13);
    EXPECT_TRUE(inputState.inputEndedAtRead);
    EXPECT_EQ(WaitKey(), 13);
    EXPECT_EQ(inputState.lastKey, 13);
}

TEST_F(InputTest, ChosenInputThatEndsWhileWaitingAnswersEnter) {
    UseMouse({AtCell(39, 12)});
    EXPECT_EQ(ReadKeyCode(), 13);
    EXPECT_TRUE(inputState.inputEndedAtRead);
}

TEST_F(InputTest, WaitKeyKeepsTheCodeInLastKey) {
    seam::PushKeys(std::string("\0\x50", 2));
    EXPECT_EQ(WaitKey(), 208);
    EXPECT_EQ(inputState.lastKey, 208);
}

TEST_F(InputTest, SettleKeyboardWithoutKeysReturnsAtOnceOrAfterItsPause) {
    SettleKeyboard(false);
    EXPECT_EQ(seam::RecordedMillis(), 0u);
    SettleKeyboard(true);
    EXPECT_EQ(seam::RecordedMillis(), 125u);
}

TEST_F(InputTest, SettleKeyboardThrowsTypedAheadKeysAway) {
    // One pause of 125 covers all three keys, the two-byte Up included. With true, the call's own
    // pause comes on top, which makes the 250 below.
    seam::PushKeys(std::string("ab\0\x48", 4));
    SettleKeyboard(false);
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_EQ(seam::RecordedMillis(), 125u);

    seam::PushKeys("c");
    SettleKeyboard(true);
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_EQ(seam::RecordedMillis(), 125u + 250u);
}

TEST_F(InputTest, ErrorBeepIsTwoTonesThenTheSettlePause) {
    seam::PushKeys("zz");
    ErrorBeep();
    std::vector<seam::Tone> tones = seam::RecordedTones();
    // The third entry, at 0 hertz, is the sound going off, so the tones last 3 and 5 milliseconds,
    // the 8 in the sum below.
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].hertz, 1500u);
    EXPECT_EQ(tones[1].hertz, 500u);
    EXPECT_EQ(tones[1].atMillis - tones[0].atMillis, 3u);
    EXPECT_EQ(tones[2].hertz, 0u);
    EXPECT_EQ(tones[2].atMillis - tones[1].atMillis, 5u);
    EXPECT_EQ(seam::RecordedMillis(), 8u + 125u + 125u); // the keys typed ahead cost one more
    EXPECT_FALSE(pc::KeyPressed());
}

} // namespace
