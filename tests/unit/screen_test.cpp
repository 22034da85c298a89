// Screen state and writers: palette lookups, the monochrome rules, centring,
// line ends, clearing and preparing the screen, rows and the cursor.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/direct_video.h"
#include "pc/pc.h"
#include "run/startup.h"
#include "support/console_screen.h"

namespace {

using console_test::CellAttribute;
using console_test::CellCharacter;
using console_test::ConsoleTest;
using console_test::FirstColumnUsed;
using console_test::StartScriptedConsole;
using console_test::TrimmedRow;

// The length must fit the 80 characters of the string, which is also the width of a row; the
// longest text asked for here is exactly 80.
CountedString<80> Repeat(char character, std::size_t count) {
    return CountedString<80>(std::string(count, character));
}

class ScreenTest : public ConsoleTest {};

TEST_F(ScreenTest, ElementColourFollowsTheColourModeAndNotesTheElement) {
    struct Case {
        int element;
        ColourPair mono, colour;
    };
    // Each row holds the element, its monochrome pair and its colour pair, foreground first:
    // element 12 is 15 on 0 in monochrome and 11 on 0 in colour.
    const Case cases[] = {
        {6, {0, 7}, {0, 7}},    {12, {15, 0}, {11, 0}}, {14, {0, 7}, {14, 4}},
        {15, {15, 0}, {15, 0}}, {16, {7, 0}, {12, 0}},  {32, {15, 0}, {14, 3}},
        {1, {0, 7}, {15, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("element " + std::to_string(c.element));
        // The mode is set before each lookup because ElementColour reads it at the time of the
        // call, so one element gives two answers without any reload.
        screenState.ColourMode = true;
        ColourPair colour = ElementColour(c.element);
        EXPECT_EQ(colour.foreground, c.colour.foreground);
        EXPECT_EQ(colour.background, c.colour.background);
        EXPECT_EQ(screenState.currentElement, c.element);
        screenState.ColourMode = false;
        ColourPair mono = ElementColour(c.element);
        EXPECT_EQ(mono.foreground, c.mono.foreground);
        EXPECT_EQ(mono.background, c.mono.background);
    }
}

TEST_F(ScreenTest, SetMonochromeFoldsTheColourMap) {
    SetMonochrome();
    EXPECT_FALSE(screenState.ColourMode);
    // The index is the colour asked for and the value what it becomes: 0 stays black, 1 to 13
    // become 7, and 14 and 15 become 15.
    const std::array<std::uint8_t, 16> expected = {0, 7, 7, 7, 7, 7, 7,  7,
                                                   7, 7, 7, 7, 7, 7, 15, 15};
    EXPECT_EQ(screenState.ColourMap, expected);
}

TEST_F(ScreenTest, MonochromeScreenShowsOnlyFourAttributes) {
    SetMonochrome();
    struct Case {
        std::int16_t foreground, background;
        std::uint8_t attribute;
    };
    // The attribute is background x 16 + foreground after folding. 14 on 4 becomes 15 on 7, so
    // 0x7F. 11 on 2 would fold to 7 on 7, which nobody could read, so the text turns black: 0x70.
    const Case pairs[] = {
        {15, 1, 0x0F},                                // white on black
        {14, 4, 0x7F},                                // white on light grey
        {0, 7, 0x70},                                 // black on light grey
        {11, 2, 0x70}, {3, 0, 0x07},   {12, 8, 0x07}, // backgrounds outside 2 to 7 are black
        {14, 0, 0x0F}, {15, -1, 0x0F},
    };
    for (const Case& c : pairs) {
        SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
        SetColourPair(c.foreground, c.background);
        EXPECT_EQ(pc::Attribute(), c.attribute);
    }
    // Foregrounds outside 0 to 15, here 20 and -3, come out as 7. The zero in the middle only
    // fills the struct; SetForeground takes no background.
    const Case foregrounds[] = {
        {11, 0, 0x07}, {20, 0, 0x07}, {-3, 0, 0x07}, {14, 0, 0x0F}, {0, 0, 0x00}};
    for (const Case& c : foregrounds) {
        SCOPED_TRACE("foreground " + std::to_string(c.foreground));
        // Several cases in a row expect 0x07, so the attribute is zeroed first; otherwise a call
        // that did nothing could pass on the value left by the case before.
        pc::SetAttribute(0x00);
        SetForeground(c.foreground);
        EXPECT_EQ(pc::Attribute(), c.attribute);
    }
}

TEST_F(ScreenTest, ColourWritersPaintTheTextAndLeaveBlackBehind) {
    // The cells get 4 x 16 + 14 = 0x4E, but the attribute left for later output has its background
    // back at 0.
    WriteColouredPair(14, 4, "abc");
    EXPECT_EQ(CellCharacter(1, 1), 'a');
    EXPECT_EQ(CellAttribute(3, 1), 0x4E);
    EXPECT_EQ(pc::Attribute(), 0x0E); // yellow on black

    // Background 1 with foreground 7. The next text goes on in column 4 and replaces just the low
    // digit with 12, giving 0x1C.
    pc::SetAttribute(0x17);
    WriteColoured(12, "d"); // the background stays
    EXPECT_EQ(CellAttribute(4, 1), 0x1C);
    EXPECT_EQ(pc::Attribute(), 0x1C);
}

TEST_F(ScreenTest, CentringPlacesTextsThatStartARow) {
    struct Case {
        std::size_t length;
        int column;
    };
    // The column is (80 - length) / 2 + 1 in whole numbers: length 3 gives 77 / 2 + 1 = 39, and
    // both 79 and 80 give 1.
    const Case cases[] = {{3, 39}, {78, 2}, {79, 1}, {80, 1}, {1, 40}};
    SetCentred(true);
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        pc::GotoXY(1, row);
        WriteColoured(7, Repeat('x', c.length));
        EXPECT_EQ(FirstColumnUsed(row), c.column);
        row += 2;
    }
    pc::GotoXY(1, 20);
    // An empty text still moves the cursor, to 80 / 2 + 1 = 41, and stays on its row.
    WriteColoured(7, "");
    EXPECT_EQ(pc::WhereX(), 41);
    EXPECT_EQ(pc::WhereY(), 20);
}

TEST_F(ScreenTest, TextAfterOtherTextOnTheRowIsNotCentred) {
    SetCentred(true);
    WriteColoured(7, "abc");
    // The first text ends in column 41, so this one does not start the row and must follow
    // directly; centring it again would break the two apart.
    WriteColoured(7, "def");
    EXPECT_EQ(TrimmedRow(1), "abcdef");
    EXPECT_EQ(FirstColumnUsed(1), 39);

    SetCentred(false);
    pc::GotoXY(1, 3);
    WriteColoured(7, "abc");
    EXPECT_EQ(FirstColumnUsed(3), 1);
}

TEST_F(ScreenTest, LineEndsAddNoEmptyRowAfterAFullRow) {
    // The 80th character already carries the cursor to column 1 of row 2, so the line end must not
    // move down once more.
    WriteLineColoured(7, Repeat('x', 80));
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 2);

    WriteLineColouredPair(7, 0, "short");
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 3);
    WriteTitleLine(7, 0, "title");
    EXPECT_EQ(pc::WhereY(), 4);
}

TEST_F(ScreenTest, BlankLinesLeaveExactlyOneEmptyRowEach) {
    WriteColoured(7, "partial");
    // The cursor stands behind the text on row 1, so that row is ended first and row 2 is the
    // empty one, which leaves row 3.
    BlankLine();
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 3);
    BlankLine(); // in column 1: one empty row
    EXPECT_EQ(pc::WhereY(), 4);
    WriteColoured(7, "text"); // row 4; rows 5 and 6 stay empty
    TwoBlankLines();
    EXPECT_EQ(pc::WhereY(), 7);
    EndLine(); // already in column 1
    EXPECT_EQ(pc::WhereY(), 7);
}

TEST_F(ScreenTest, WriteBarPaintsTheRestOfTheRow) {
    SetCentred(true);
    WriteTitleLine(15, 1, "Bar");
    EXPECT_EQ(FirstColumnUsed(1), 39);
    // The bar covers the margin left of the centred title as well as the rest of the row, up to
    // column 80, yet the cursor goes down just one row.
    for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(CellAttribute(column, 1), 0x1F) << "column " << column;
    }
    EXPECT_EQ(pc::Attribute(), 0x0F);
    EXPECT_EQ(pc::WhereY(), 2);
}

TEST_F(ScreenTest, ClearScreenUsesTheStartupAttribute) {
    pc::GotoXY(10, 10);
    pc::SetAttribute(0x4F);
    WriteColoured(15, "x");
    SetCentred(true);
    // Differs from the 0x4F set above, so the checks show which attribute the clearing used.
    screenState.startupAttribute = 0x1E;
    ClearScreen();
    EXPECT_EQ(pc::Attribute(), 0x1E);
    EXPECT_EQ(CellCharacter(11, 10), ' ');
    EXPECT_EQ(CellAttribute(11, 10), 0x1E);
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 1);
    EXPECT_TRUE(screenState.centredOutput);
}

TEST(PrepareScreenTest, CentresTheBlockVertically) {
    struct Case {
        int rows;
        std::uint8_t height;
        int row;
    };
    // The row is (rows - height) / 2 + 1: 25 rows and height 6 give 19 / 2 + 1 = 10. Height 0 is a
    // case of its own and gives row 1, not 13.
    const Case cases[] = {
        {25, 6, 10}, {43, 6, 19}, {50, 6, 23}, {25, 0, 1},  {25, 25, 1},
        {50, 0, 1},  {50, 50, 1}, {25, 1, 13}, {25, 40, 1}, // taller than the screen: row 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, height " + std::to_string(c.height));
        StartScriptedConsole(c.rows);
        pc::GotoXY(30, 5);
        PrepareScreen(c.height);
        EXPECT_EQ(pc::WhereX(), 1);
        EXPECT_EQ(pc::WhereY(), c.row);
        EXPECT_TRUE(screenState.centredOutput);
    }
}

TEST_F(ScreenTest, FrameRequestIsUsedByOnePrepareScreen) {
    // The request waits in screenState until the next PrepareScreen draws it and sets the
    // foreground back to -1, which means no frame.
    RequestFrame(12, 1);
    EXPECT_EQ(screenState.frameForeground, 12);
    PrepareScreen(6);
    EXPECT_EQ(CellCharacter(1, 1), 218);
    // Filling the last cell must not scroll the screen, or this corner would move up to row 24 and
    // the top left one would be lost.
    EXPECT_EQ(CellCharacter(80, 25), 217);
    EXPECT_EQ(CellCharacter(40, 25), 196);
    EXPECT_EQ(CellAttribute(1, 1), 0x1C); // the colours as given, not folded
    EXPECT_EQ(screenState.frameForeground, -1);

    PrepareScreen(6);
    EXPECT_EQ(CellCharacter(1, 1), ' ');
    EXPECT_EQ(CellCharacter(80, 25), ' ');
}

TEST_F(ScreenTest, FrameOnAMonochromeScreenKeepsItsColours) {
    StartScriptedConsole(50);
    SetMonochrome();
    // Folding would turn 12 into 7 and give 0x07; the frame is expected to keep 0x0C. Its lower
    // edge follows the screen height, here row 50.
    RequestFrame(12, 0);
    PrepareScreen(0);
    EXPECT_EQ(CellCharacter(80, 50), 217);
    EXPECT_EQ(CellCharacter(1, 49), 179);
    EXPECT_EQ(CellAttribute(80, 50), 0x0C);
}

TEST(ScreenRowsTest, TakesTheBiosRowCountOf43Or50And25Otherwise) {
    struct Case {
        std::uint8_t rowByte, rows;
    };
    // The byte is the number of rows less one: 42 means 43 rows. Other values fall back to 25,
    // among them 255, where adding one would wrap to 0 in eight bits.
    const Case cases[] = {{24, 25}, {42, 43}, {49, 50}, {27, 25}, {255, 25}, {0, 25}, {50, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE("row byte " + std::to_string(c.rowByte));
        EXPECT_EQ(RowsForBiosByte(c.rowByte), c.rows);
    }
    // Read afresh from the BIOS data area at every call.
    for (int rows : {25, 28, 43, 50}) {
        StartScriptedConsole(rows);
        EXPECT_EQ(pc::PeekByte(0x40, 0x84), rows - 1);
        EXPECT_EQ(ScreenRows(), rows == 28 ? 25 : rows);
    }
}

// The shape as the BIOS keeps it: start line in CH, end line in CL.
std::uint16_t CursorShape() {
    pc::Registers regs;
    // Function 3 in AH asks the video BIOS for the cursor; the shape comes back in CX.
    regs.ax = 0x0300;
    pc::VideoService(regs);
    return regs.cx;
}

TEST_F(ScreenTest, SetCursorVisibleSetsTheShapeAndReturnsThePreviousState) {
    EXPECT_TRUE(SetCursorVisible(false));
    EXPECT_FALSE(screenState.cursorVisible);
    EXPECT_EQ(CursorShape(), 0x0E00);
    EXPECT_FALSE(SetCursorVisible(true));
    EXPECT_TRUE(screenState.cursorVisible);
    EXPECT_EQ(CursorShape(), 0x0607);
    EXPECT_TRUE(SetCursorVisible(true));

    StartScriptedConsole(25, 7); // monochrome adapter
    ASSERT_EQ(videoState.videoSegment, 0xB000);
    SetCursorVisible(true);
    EXPECT_EQ(CursorShape(), 0x0C0D);
    SetCursorVisible(false);
    EXPECT_EQ(CursorShape(), 0x0E00);
}

} // namespace
