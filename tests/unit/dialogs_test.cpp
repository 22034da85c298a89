// Notices and questions: the box's layout and colours, the default choice,
// refused keys, the echo, and the state a box leaves behind.
#include "console/dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "seams/seam.h"
#include "support/console_screen.h"

namespace {

using console_test::CellAttribute;
using console_test::CellCharacter;
using console_test::ConsoleTest;
using console_test::RowText;
using console_test::StartScriptedConsole;
using unit_test::ProgramEnded;

// The text inside the frame on a row, blanks at either end taken off.
std::string Inside(int row) {
    std::string text = RowText(row).substr(1, 78);
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first column inside the frame that holds no blank, 0 for none.
int StartColumn(int row) {
    std::size_t first = RowText(row).substr(1, 78).find_first_not_of(' ');
    return first == std::string::npos ? 0 : static_cast<int>(first) + 2;
}

seam::MouseReport AtCell(int column, int row, std::uint16_t buttons = 0) {
    return {buttons, static_cast<std::uint16_t>(8 * column + 3),
            static_cast<std::uint16_t>(8 * row + 3)};
}

std::size_t BeepCount() {
    std::size_t beeps = 0;
    for (const seam::Tone& tone : seam::RecordedTones()) {
        beeps += tone.hertz == 1500 ? 1 : 0;
    }
    return beeps;
}

void UseMouse(std::vector<seam::MouseReport> reports) {
    seam::UseScriptedMouse(std::move(reports));
    DetectMouse();
}

class DialogTest : public ConsoleTest {};

// Asks a "YN" question that must end the program; answers its exit code.
int ExitCodeOfQuestion() {
    try {
        AskChoice("T", "M", "YN");
    } catch (const ProgramEnded& ended) {
        return ended.exitCode;
    }
    ADD_FAILURE() << "the question returned";
    return -1;
}

TEST_F(DialogTest, QuestionLayoutOn25Rows) {
    seam::PushKeys("y");
    KeyCode answer = AskChoice("Recreate", "The file can not be read.", "yn");
    EXPECT_EQ(answer, 'Y');
    EXPECT_EQ(dialogState.allowedChoices, "YN");

    EXPECT_EQ(CellCharacter(1, 1), 218);
    EXPECT_EQ(CellCharacter(80, 25), 217);
    EXPECT_EQ(CellAttribute(1, 1), 0x0C); // light red on black
    EXPECT_EQ(Inside(10), "Recreate");
    EXPECT_EQ(StartColumn(10), 37); // " Recreate " is 10 wide, from column 36
    EXPECT_EQ(CellAttribute(35, 10), 0x07);
    EXPECT_EQ(CellAttribute(36, 10), 0x4E); // the blanks too: yellow on red
    EXPECT_EQ(CellAttribute(45, 10), 0x4E);
    EXPECT_EQ(CellAttribute(46, 10), 0x07);
    for (int row : {11, 12, 14, 16}) {
        EXPECT_EQ(Inside(row), "") << "row " << row;
    }
    EXPECT_EQ(Inside(13), "The file can not be read.");
    EXPECT_EQ(CellAttribute(StartColumn(13), 13), 0x0F);
    EXPECT_EQ(Inside(15), "Your choice (YN; Enter = Y):  Y");
    EXPECT_EQ(StartColumn(15), 26);
    EXPECT_EQ(CellAttribute(26, 15), 0x0B); // light cyan on black
    EXPECT_EQ(CellCharacter(56, 15), 'Y');
    EXPECT_EQ(CellAttribute(56, 15), 0x70); // the echo: black on light grey

    EXPECT_EQ(seam::RecordedMillis(), 510u);
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 16);
    EXPECT_FALSE(screenState.centredOutput);
    EXPECT_EQ(screenState.frameForeground, -1);
}

TEST_F(DialogTest, QuestionLayoutOn50Rows) {
    StartScriptedConsole(50);
    seam::PushKeys("n");
    EXPECT_EQ(AskChoice("Title", "Message", "YN"), 'N');
    EXPECT_EQ(Inside(23), "Title");
    EXPECT_EQ(Inside(26), "Message");
    EXPECT_EQ(Inside(28), "Your choice (YN; Enter = Y):  N");
    EXPECT_EQ(StartColumn(28), 26);
    EXPECT_EQ(CellCharacter(1, 49), 179);
    EXPECT_EQ(CellCharacter(1, 50), 192);
    EXPECT_EQ(CellCharacter(80, 50), 217);
}

TEST_F(DialogTest, MonochromeBoxColours) {
    SetMonochrome();
    seam::PushKeys("\r");
    AskChoice("Title", "Message", "YN");
    EXPECT_EQ(CellAttribute(1, 1), 0x07);
    EXPECT_EQ(CellAttribute(StartColumn(10), 10), 0x70);
    EXPECT_EQ(CellAttribute(StartColumn(13), 13), 0x0F);
    EXPECT_EQ(CellAttribute(26, 15), 0x0F);
    EXPECT_EQ(CellAttribute(56, 15), 0x70);
}

TEST_F(DialogTest, NoticeWaitsForAnyKeyAndLeavesCentringOn) {
    seam::PushKeys("x");
    ShowNotice("Notice", "Defaults are used.");
    EXPECT_EQ(inputState.lastKey, 'x');
    EXPECT_EQ(Inside(10), "Notice");
    EXPECT_EQ(Inside(13), "Defaults are used.");
    EXPECT_EQ(Inside(15), "Press any key to continue");
    EXPECT_EQ(StartColumn(15), 27);
    EXPECT_EQ(seam::RecordedMillis(), 0u);
    EXPECT_EQ(pc::WhereX(), 54);
    EXPECT_EQ(pc::WhereY(), 15);
    EXPECT_TRUE(screenState.centredOutput);

    // The program's next line follows the prompt; the lines after it are centred.
    WriteLineColoured(7, "next");
    EXPECT_EQ(CellCharacter(54, 15), 'n');
    WriteLineColoured(7, "abc");
    EXPECT_EQ(StartColumn(16), 39);
}

TEST_F(DialogTest, NoticeEndsOnMouseMotionOrButton) {
    UseMouse({AtCell(39, 12), AtCell(39, 15)});
    ShowNotice("Notice", "Message");
    EXPECT_EQ(inputState.lastKey, kMouseDown);
    UseMouse({AtCell(39, 12, 2)});
    ShowNotice("Notice", "Message");
    EXPECT_EQ(inputState.lastKey, kRightButton);
}

TEST_F(DialogTest, ChosenNoticeGoesOnWhenInputHasEnded) {
    seam::EndKeys();
    ShowNotice("Notice", "Message");
    EXPECT_EQ(inputState.lastKey, 13);
}

TEST_F(DialogTest, ChosenNoticeGoesOnWhenInputEndsWhileItWaits) {
    ShowNotice("Notice", "Message");
    EXPECT_EQ(inputState.lastKey, 13);
}

// An Enter that is the last key of the input is an answer.
TEST_F(DialogTest, ChosenEnterAsTheLastKeyOfTheInputIsTheDefault) {
    seam::PushKeys("\r");
    seam::EndKeys();
    EXPECT_EQ(AskChoice("T", "M", "YN"), 'Y');
}

TEST_F(DialogTest, EnterAndLeftButtonGiveTheDefault) {
    seam::PushKeys("\r");
    EXPECT_EQ(AskChoice("T", "M", "YN"), 'Y');
    EXPECT_EQ(CellCharacter(56, 15), 'Y');

    StartScriptedConsole(25);
    UseMouse({AtCell(39, 12, 1)});
    EXPECT_EQ(AskChoice("T", "M", "NY"), 'N');
    EXPECT_EQ(CellCharacter(56, 15), 'N');
    EXPECT_EQ(seam::RecordedMillis(), 150u + 510u);
    EXPECT_EQ(BeepCount(), 0u);
}

// Each refused code beeps, and the beep throws away what was typed ahead,
// so the codes here come from the mouse; refused keys are below.
TEST_F(DialogTest, RefusedCodesBeepAndTheQuestionStays) {
    // The right button, a quiet poll, a move down, then the left button.
    UseMouse({AtCell(39, 12, 2), AtCell(39, 12), AtCell(39, 15), AtCell(39, 12, 1)});
    EXPECT_EQ(AskChoice("T", "M", "YN"), 'Y');
    EXPECT_EQ(BeepCount(), 2u);
    EXPECT_EQ(CellCharacter(56, 15), 'Y');
    EXPECT_EQ(CellCharacter(57, 15), ' ');
}

TEST_F(DialogTest, EscAmongTheChoicesEndsWithoutEcho) {
    seam::PushKeys("\x1b");
    EXPECT_EQ(AskChoice("T", "M", "Y\x1b"), 27);
    EXPECT_EQ(Inside(15), "Your choice (Y; Enter = Y):");
    EXPECT_EQ(CellCharacter(55, 15), ' ');
    EXPECT_EQ(seam::RecordedMillis(), 0u);
    EXPECT_EQ(pc::WhereX(), 26 + 29);
    EXPECT_EQ(pc::WhereY(), 15);
    EXPECT_FALSE(screenState.centredOutput);

    StartScriptedConsole(25);
    UseMouse({AtCell(39, 12, 2)});
    EXPECT_EQ(AskChoice("T", "M", "Y\x1b"), 27); // the right button stands for Esc
    EXPECT_EQ(seam::RecordedMillis(), 150u);
}

TEST_F(DialogTest, TitlesShorterThan77GetABlankEachSide) {
    struct Case {
        std::size_t length;
        int firstCell; // first column in the title's colours
        char firstCharacter;
    };
    const Case cases[] = {{76, 2, ' '}, {77, 2, 'x'}, {78, 2, 'x'}, {80, 1, 'x'}};
    for (const Case& c : cases) {
        SCOPED_TRACE("title of " + std::to_string(c.length));
        StartScriptedConsole(25);
        seam::PushKeys("y");
        AskChoice(CountedString<80>(std::string(c.length, 'x')), "M", "YN");
        EXPECT_EQ(CellCharacter(c.firstCell, 10), c.firstCharacter);
        EXPECT_EQ(CellAttribute(c.firstCell, 10), 0x4E);
        if (c.firstCell > 1) {
            EXPECT_NE(CellAttribute(c.firstCell - 1, 10), 0x4E);
        }
        // The rows of the layout stay where they are.
        EXPECT_EQ(Inside(13), "M");
        EXPECT_EQ(StartColumn(15), 26);
    }
}

TEST_F(DialogTest, EmptyMessageKeepsTheLayout) {
    seam::PushKeys("y");
    AskChoice("Title", "", "YN");
    EXPECT_EQ(Inside(10), "Title");
    EXPECT_EQ(Inside(13), "");
    EXPECT_EQ(StartColumn(15), 26);
}

TEST_F(DialogTest, CursorStateIsRestored) {
    SetCursorVisible(false);
    seam::PushKeys("y");
    AskChoice("T", "M", "YN");
    EXPECT_FALSE(screenState.cursorVisible);
    seam::PushKeys("x");
    ShowNotice("T", "M");
    EXPECT_FALSE(screenState.cursorVisible);

    SetCursorVisible(true);
    seam::PushKeys("y");
    AskChoice("T", "M", "YN");
    EXPECT_TRUE(screenState.cursorVisible);
}

// Nothing is answered on the user's behalf: a question whose input has
// ended ends the program as the break key does.
TEST_F(DialogTest, ChosenQuestionWithEndedInputEndsTheProgram) {
    struct Case {
        std::string keys;
        bool endedBefore; // or it ends while the question waits
        std::size_t beeps;
    };
    const Case cases[] = {
        {"", true, 0},
        {"", false, 0},
        {"q", true, 1},
        {"q", false, 1},
        {"\x1b", true, 1},                   // Esc is no choice here
        {std::string("\0\x48", 2), true, 1}, // Up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("keys of " + std::to_string(c.keys.size()) + " bytes, " +
                     (c.endedBefore ? "ended before" : "ending while it waits"));
        StartScriptedConsole(25);
        seam::PushKeys(c.keys);
        if (c.endedBefore) {
            seam::EndKeys();
        }
        EXPECT_EQ(ExitCodeOfQuestion(), 255);
        EXPECT_EQ(BeepCount(), c.beeps);
        EXPECT_NE(CellCharacter(56, 15), 'Y'); // no choice echoed
        EXPECT_NE(inputState.lastKey, 'Y');
    }
}

// Keys from a pipe or a file: nobody is there to correct a refused answer,
// so the first refused key ends the program as the break key does, without
// the beep and its settle pause (which would read such input for ever).
TEST_F(DialogTest, ChosenARefusedKeyFromAPipeEndsTheProgram) {
    const std::string refused[] = {"x", "\x1b", std::string("\0\x48", 2), std::string("\0\x03", 2)};
    for (const std::string& keys : refused) {
        SCOPED_TRACE("keys of " + std::to_string(keys.size()) + " bytes");
        StartScriptedConsole(25);
        seam::KeysFromPipe();
        seam::PushKeys(keys + "y");
        EXPECT_EQ(ExitCodeOfQuestion(), 255);
        EXPECT_EQ(BeepCount(), 0u);
        EXPECT_EQ(seam::RecordedMillis(), 0u);
        EXPECT_NE(inputState.lastKey, 'Y');
    }
    // A choice from a pipe is taken as from a terminal.
    StartScriptedConsole(25);
    seam::KeysFromPipe();
    seam::PushKeys("n");
    EXPECT_EQ(AskChoice("T", "M", "YN"), 'N');
}

TEST_F(DialogTest, PrintableChoicesLeaveOutControlAndHighCodes) {
    dialogState.allowedChoices = std::string("Y\x1bN\x80\x81 \x07", 7);
    EXPECT_EQ(PrintableChoices().str(), std::string("YN\x80 "));
    dialogState.allowedChoices = "";
    EXPECT_EQ(PrintableChoices().str(), "");
}

TEST_F(DialogTest, ReadChoiceUpperCasesLettersOnly) {
    dialogState.allowedChoices = "A\x81";
    seam::PushKeys("a");
    ReadChoice();
    EXPECT_EQ(inputState.lastKey, 'A');
    seam::PushKeys("\x81");
    ReadChoice();
    EXPECT_EQ(inputState.lastKey, 0x81);
    EXPECT_EQ(BeepCount(), 0u);
}

} // namespace
