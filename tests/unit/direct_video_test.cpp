// Direct video writes: attributes, cell offsets, texts stored at a position,
// and frames in every style.
#include "console/direct_video.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/cp437.h"
#include "pc/pc.h"
#include "support/console_screen.h"

namespace {

using console_test::CellAttribute;
using console_test::CellCharacter;
using console_test::ConsoleTest;
using console_test::FillScreen;
using console_test::VideoSnapshot;

// Checks the direct video routines by reading back the cells they leave in video memory. The
// attribute, offset and edge-text tests are plain calls on values; the others use the console
// fixture, because WriteAt and DrawFrame work on the shared videoState and the emulated screen.
// Most of those first fill the screen with dots in a known attribute, then draw, then compare
// single cells, whole snapshots or small pictures, so a stray write shows up as a missing dot.
// Columns and rows count from 1.
class DirectVideoTest : public ConsoleTest {};

// The background, shifted up four bits, is ORed with the foreground, not added: 16 on 1 is 0x10 |
// 0x10 = 0x10, where a sum would give 0x20. Neither value is cut to its usual range first, so 130
// on 0 stays 0x82.
TEST(TextAttributeTest, CombinesBackgroundAndForegroundUnmasked) {
    struct Case {
        std::uint8_t foreground, background, attribute;
    };
    const Case cases[] = {
        {15, 4, 0x4F}, {14, 1, 0x1E},
        {7, 0, 0x07},  {130, 0, 0x82}, // 128 + colour sets the blink bit
        {3, 9, 0x93},                  // a bright background sets it too
        {16, 1, 0x10},                 // a foreground of 16 runs into the background bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
        EXPECT_EQ(TextAttribute(c.foreground, c.background), c.attribute);
    }
}

// A cell takes two bytes and a row 80 cells, so the offset is (row - 1) * 160 + (column - 1) * 2.
// For column 80, row 25 that is 3840 + 158 = 3998.
TEST(CellOffsetTest, CountsRowsOf160Bytes) {
    EXPECT_EQ(CellOffset(1, 1), 0);
    EXPECT_EQ(CellOffset(80, 25), 3998);
    EXPECT_EQ(CellOffset(1, 50), 7840);
    EXPECT_EQ(CellOffset(2, 1), 2);
}

TEST(EdgeTextTest, GivesOneCopyForCountsOutside1To80) {
    EXPECT_EQ(EdgeText(78, 196).length, 78);
    EXPECT_EQ(EdgeText(80, 196).length, 80);
    EXPECT_EQ(EdgeText(0, 196).length, 1);
    EXPECT_EQ(EdgeText(81, 196).length, 1);
    EXPECT_EQ(EdgeText(255, 196).length, 1); // right - left - 1 for right = left
    EXPECT_EQ(EdgeText(3, 'x').str(), "xxx");
}

// The console is started twice, so the second half also shows that the segment and snowCheck left
// by mode 7 are replaced. In mode 3 the expected snowCheck depends on the adapter, hence the
// comparison with HasEnhancedAdapter() instead of a constant.
TEST_F(DirectVideoTest, DetectVideoTellsTheMonochromeModeFromTheOthers) {
    console_test::StartScriptedConsole(25, 7);
    EXPECT_EQ(CurrentVideoMode(), 7);
    EXPECT_EQ(videoState.videoSegment, 0xB000);
    EXPECT_FALSE(videoState.snowCheck);

    console_test::StartScriptedConsole(25, 3);
    EXPECT_EQ(CurrentVideoMode(), 3);
    EXPECT_EQ(videoState.videoSegment, 0xB800);
    EXPECT_EQ(videoState.snowCheck, !HasEnhancedAdapter());
}

TEST_F(DirectVideoTest, WriteAtStoresCellsAndLeavesCursorAndColoursAlone) {
    pc::GotoXY(5, 7);
    pc::SetAttribute(0x1E);
    WriteAt(1, 25, 15, 4, "X");
    // Raw bytes are read here, which pins the memory layout itself: column 1, row 25 starts at 24
    // * 160 = 3840, with the character first and its attribute in the byte after it.
    const std::uint8_t* video = pc::VideoMemory(videoState.videoSegment);
    EXPECT_EQ(video[3840], 0x58);
    EXPECT_EQ(video[3841], 0x4F);
    EXPECT_EQ(pc::WhereX(), 5);
    EXPECT_EQ(pc::WhereY(), 7);
    EXPECT_EQ(pc::Attribute(), 0x1E);
}

TEST_F(DirectVideoTest, WriteAtGoesOnInTheNextRowAfterColumn80) {
    WriteAt(80, 1, 7, 0, "AB");
    EXPECT_EQ(CellCharacter(80, 1), 'A');
    EXPECT_EQ(CellCharacter(1, 2), 'B');
    EXPECT_EQ(CellAttribute(1, 2), 0x07);
}

TEST_F(DirectVideoTest, WriteAtWithNothingToWriteChangesNothing) {
    FillScreen('.', 0x1F);
    std::string before = VideoSnapshot();
    WriteAt(10, 10, 15, 4, "");
    EXPECT_EQ(VideoSnapshot(), before);
}

// The callers keep within the screen; whatever would run past the video
// page is not written at all.
TEST_F(DirectVideoTest, WriteAtStopsAtTheEndOfTheVideoPage) {
    FillScreen('.', 0x07);
    std::size_t cells = pc::VideoMemorySize() / 2;
    // The last row is worked out from the page size, so the test holds for any page made of whole
    // 80-column rows, as long as lastRow + 1 still fits in a byte.
    auto lastRow = static_cast<std::uint8_t>(cells / 80);
    std::string before = VideoSnapshot();

    WriteAt(80, lastRow, 15, 4, "XYZ");
    std::string after = VideoSnapshot();
    EXPECT_EQ(CellCharacter(80, lastRow), 'X');
    // Just the final cell, the last two bytes, may differ: X fits there, while Y and Z would fall
    // past the page and must not wrap round to its start.
    EXPECT_EQ(after.substr(0, after.size() - 2), before.substr(0, before.size() - 2));

    WriteAt(1, static_cast<std::uint8_t>(lastRow + 1), 15, 4, "beyond the page");
    // Row 255 is the largest a byte can hold; its offset, 254 * 160 = 40640, no longer fits a
    // signed 16-bit number.
    WriteAt(1, 255, 15, 4, "beyond the page");
    EXPECT_EQ(VideoSnapshot(), after);
}

TEST_F(DirectVideoTest, FrameAroundTheWholeScreenLeavesTheInsideAlone) {
    FillScreen('.', 0x1F);
    DrawFrame(1, 1, 80, 25, 7, 0, 1);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            SCOPED_TRACE("column " + std::to_string(column) + " row " + std::to_string(row));
            bool border = row == 1 || row == 25 || column == 1 || column == 80;
            std::uint8_t expected = '.';
            if (border) {
                bool sideRow = row > 1 && row < 25;
                expected = sideRow ? 179 : 196;
                if (row == 1 && column == 1) {
                    expected = 218;
                } else if (row == 1 && column == 80) {
                    expected = 191;
                } else if (row == 25 && column == 1) {
                    expected = 192;
                } else if (row == 25 && column == 80) {
                    expected = 217;
                }
            }
            // ASSERT ends the test at the first wrong cell; a misplaced frame could otherwise
            // report up to 2000 of them.
            ASSERT_EQ(CellCharacter(column, row), expected);
            ASSERT_EQ(CellAttribute(column, row), border ? 0x07 : 0x1F);
        }
    }
    // The bottom right corner is at offset 3998, so this cell at 4000 is the first one hit if the
    // bottom row is written too long.
    EXPECT_EQ(CellCharacter(1, 26), '.');
}

TEST_F(DirectVideoTest, FrameStylesChooseTheirSixCharacters) {
    struct Case {
        std::int16_t style;
        std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
    };
    // Styles 1 to 4 are line sets and 0 gives blanks; other values are used as the character
    // itself. The choice is made on the full 16-bit value and cut to a byte afterwards: 256
    // becomes character 0, not the blanks of style 0, and -1 becomes 255.
    const Case cases[] = {
        {0, 32, 32, 32, 32, 32, 32},
        {1, 218, 191, 192, 217, 196, 179},
        {2, 201, 187, 200, 188, 205, 186},
        {3, 214, 183, 211, 189, 196, 186},
        {4, 213, 184, 212, 190, 205, 179},
        {177, 177, 177, 177, 177, 177, 177},
        {256, 0, 0, 0, 0, 0, 0}, // only the low byte counts
        {-1, 255, 255, 255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        FillScreen('.', 0x07);
        // The horizontal edge is 20 - 10 - 1 = 9 characters, columns 11 to 19, and the side rows
        // are 6 to 8, which sets the bounds of the loops below.
        DrawFrame(10, 5, 20, 9, 14, 1, c.style);
        EXPECT_EQ(CellCharacter(10, 5), c.topLeft);
        EXPECT_EQ(CellCharacter(20, 5), c.topRight);
        EXPECT_EQ(CellCharacter(10, 9), c.bottomLeft);
        EXPECT_EQ(CellCharacter(20, 9), c.bottomRight);
        for (int column = 11; column <= 19; ++column) {
            EXPECT_EQ(CellCharacter(column, 5), c.horizontal);
            EXPECT_EQ(CellCharacter(column, 9), c.horizontal);
        }
        for (int row = 6; row <= 8; ++row) {
            EXPECT_EQ(CellCharacter(10, row), c.vertical);
            EXPECT_EQ(CellCharacter(20, row), c.vertical);
            EXPECT_EQ(CellCharacter(15, row), '.');
        }
        EXPECT_EQ(CellAttribute(10, 5), 0x1E);
        EXPECT_EQ(CellAttribute(20, 9), 0x1E);
        EXPECT_EQ(CellCharacter(9, 5), '.');
        EXPECT_EQ(CellCharacter(21, 9), '.');
    }
}

// The characters of columns left..right in rows top..bottom, a row a
// line, as the PC shows them.
std::vector<std::string> Picture(int left, int top, int right, int bottom) {
    std::vector<std::string> rows;
    for (int row = top; row <= bottom; ++row) {
        std::string cp437;
        for (int column = left; column <= right; ++column) {
            cp437 += static_cast<char>(CellCharacter(column, row));
        }
        // Conversion waits until the row is complete, since a box character takes three bytes in
        // UTF-8 and string positions then no longer match columns.
        rows.push_back(dos::Cp437ToUtf8(cp437));
    }
    return rows;
}

// Frames too small for a side column or row: two columns wide, the edge
// count is 0, which gives one edge character in the right-hand column,
// replaced at once by the corner; two rows high, there are no side rows.
TEST_F(DirectVideoTest, FramesTwoColumnsWideOrTwoRowsHigh) {
    struct Case {
        const char* what;
        int left, top, right, bottom;
        std::int16_t style;
        std::vector<std::string> picture; // with a cell of the screen around it
    };
    const Case cases[] = {
        {"two columns wide", 10, 5, 11, 8, 2, {"....", ".╔╗.", ".║║.", ".║║.", ".╚╝.", "...."}},
        {"two rows high",
         10,
         5,
         20,
         6,
         1,
         {".............", ".┌─────────┐.", ".└─────────┘.", "............."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillScreen('.', 0x07);
        DrawFrame(static_cast<std::int16_t>(c.left), static_cast<std::int16_t>(c.top),
                  static_cast<std::int16_t>(c.right), static_cast<std::int16_t>(c.bottom), 7, 0,
                  c.style);
        // One cell more on each side is compared, so the two-column frame at 10 to 11 is seen as
        // columns 9 to 12, and an edge running into column 12 would show.
        EXPECT_EQ(Picture(c.left - 1, c.top - 1, c.right + 1, c.bottom + 1), c.picture);
    }
}

// On a plain colour adapter every store waits for the retrace; the cells
// that result are the same.
TEST_F(DirectVideoTest, RetraceTimedStoresGiveTheSameCells) {
    // Refilling the screen on each call gives both runs the same start; without it the second
    // could pass on cells left by the first.
    auto draw = [] {
        FillScreen('.', 0x07);
        WriteAt(80, 3, 14, 1, "timed text");
        DrawFrame(5, 10, 40, 20, 12, 0, 3);
        return VideoSnapshot();
    };
    videoState.snowCheck = false;
    std::string direct = draw();
    videoState.snowCheck = true;
    std::string timed = draw();
    // videoState is shared, so the flag is put back before the check.
    videoState.snowCheck = false;
    EXPECT_EQ(timed, direct);
}

} // namespace
