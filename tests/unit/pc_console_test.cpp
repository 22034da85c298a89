// The PC stand-ins on a scripted console: the teletype writing into text
// page 0, the BIOS values, the video service, the keyboard's end of input,
// the break key, and the speaker's recorded tones.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "dos/dos.h"
#include "pc/pc.h"
#include "seams/seam.h"
#include "support/program_test.h"

namespace {

using unit_test::ProgramEnded;

// Drives the console through its public calls on a scripted screen and reads the result back from
// text memory, the cursor and the registers. SetUp starts each test on 25 rows in mode 3, and a
// test calls Start again for another size or after a run that ended. Keys, mouse, sound and time
// come from the seams, so what a test pushes or records is what the next calls see. Columns and
// rows count from 1 throughout, as the console's own do.
class PcConsoleTest : public unit_test::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Start(25);
    }

    // Exit steps go first, so that a restart within a test does not carry over those of a run that
    // has already ended.
    static void Start(int rows, std::uint8_t mode = 3) {
        seam::ClearExitSteps();
        seam::UseScriptedConsole(rows, mode);
    }

    static std::uint8_t Char(int column, int row) {
        return pc::VideoMemory(0xB800)[Offset(column, row)];
    }
    static std::uint8_t Attr(int column, int row) {
        return pc::VideoMemory(0xB800)[Offset(column, row) + 1];
    }
    static std::string Row(int row) {
        std::string text;
        for (int column = 1; column <= pc::kColumns; ++column) {
            text += static_cast<char>(Char(column, row));
        }
        // In a row of blanks find_last_not_of gives npos, and adding 1 wraps it to 0, so the text
        // comes out empty.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    static void ExpectCursor(int column, int row) {
        EXPECT_EQ(pc::WhereX(), column);
        EXPECT_EQ(pc::WhereY(), row);
    }

  private:
    // A row takes 160 bytes, two for each of its 80 cells: the character, then its attribute.
    // Column 80 of row 25 lies at 24 * 160 + 79 * 2 = 3998, and its attribute at 3999.
    static std::size_t Offset(int column, int row) {
        return static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
    }
};

TEST_F(PcConsoleTest, PageStartsBlankInLightGreyWithTheCursorHome) {
    // Room for 50 rows of 160 bytes, whatever the screen shows; this is why row 50 can be read
    // below on a screen of 25.
    EXPECT_EQ(pc::VideoMemorySize(), 8000u);
    for (int row : {1, 25, 50}) {
        EXPECT_EQ(Char(1, row), ' ');
        EXPECT_EQ(Attr(80, row), 0x07);
    }
    EXPECT_EQ(pc::Attribute(), 0x07);
    ExpectCursor(1, 1);
    // Both segments of text memory are the one page on this host.
    EXPECT_EQ(pc::VideoMemory(0xB000), pc::VideoMemory(0xB800));
}

TEST_F(PcConsoleTest, WritesAtTheCursorInTheCurrentAttribute) {
    pc::SetAttribute(0x1E);
    pc::WriteText("Hi");
    EXPECT_EQ(Char(1, 1), 'H');
    EXPECT_EQ(Attr(2, 1), 0x1E);
    EXPECT_EQ(Attr(3, 1), 0x07);
    ExpectCursor(3, 1);
}

TEST_F(PcConsoleTest, ControlCharactersActAsOnTheBiosTeletype) {
    // Two backspaces take the cursor from column 4 to column 2 and erase nothing: X replaces the
    // b, and the c stays.
    pc::WriteText("abc\b\bX");
    EXPECT_EQ(Row(1), "aXc");
    pc::WriteText("\n");
    ExpectCursor(3, 2); // a line feed alone keeps the column
    pc::WriteText("\rY\a");
    EXPECT_EQ(Row(2), "Y");
    ExpectCursor(2, 2); // the bell takes no cell
    pc::WriteText("\b\b\b");
    ExpectCursor(1, 2); // a backspace stops at column 1
    pc::WriteText("\t\x1b");
    EXPECT_EQ(Char(1, 2), 0x09); // other controls are glyphs, as the BIOS shows them
    EXPECT_EQ(Char(2, 2), 0x1b);
}

TEST_F(PcConsoleTest, GlyphsAreWrittenForEveryByteControlsToo) {
    // Six bytes fill six cells and leave the cursor in column 7. WriteText would act on the four
    // controls in the middle instead.
    pc::WriteGlyphs("a\a\b\n\rb");
    EXPECT_EQ(Row(1), "a\a\b\n\rb");
    ExpectCursor(7, 1);
}

TEST_F(PcConsoleTest, WrapsAtOnceAfterColumn80) {
    pc::WriteText(std::string(79, 'a'));
    ExpectCursor(80, 1);
    // The 80th character moves the cursor on by itself; the wrap does not wait for the next
    // character.
    pc::WriteText("b");
    ExpectCursor(1, 2);
    pc::WriteText("c");
    EXPECT_EQ(Char(80, 1), 'b');
    EXPECT_EQ(Char(1, 2), 'c');
}

TEST_F(PcConsoleTest, ScrollsAtTheLastRowWithANewRowInTheCurrentAttribute) {
    pc::WriteText("top\r\nsecond");
    pc::GotoXY(1, 25);
    pc::WriteText("bottom");
    pc::SetAttribute(0x4F);
    pc::WriteText("\r\n");
    ExpectCursor(1, 25);
    EXPECT_EQ(Row(1), "second");
    EXPECT_EQ(Row(24), "bottom");
    EXPECT_EQ(Row(25), "");
    EXPECT_EQ(Attr(1, 25), 0x4F);
    EXPECT_EQ(Attr(1, 26), 0x07); // rows below the screen are not touched
}

TEST_F(PcConsoleTest, AFullLastRowScrollsAsSoonAsItIsFull) {
    pc::GotoXY(1, 25);
    pc::WriteText(std::string(80, 'z'));
    ExpectCursor(1, 25);
    // The wrap after column 80 already scrolled, so the text stands one row higher and the cursor
    // waits on an empty last row.
    EXPECT_EQ(Row(24), std::string(80, 'z'));
}

TEST_F(PcConsoleTest, ScreenRowsFollowTheRowByte) {
    for (int rows : {25, 43, 50}) {
        Start(rows);
        // The byte holds the number of the last row counted from 0, so 25 rows read as 24 and 50
        // as 49.
        EXPECT_EQ(pc::PeekByte(0x40, 0x84), rows - 1);
        pc::GotoXY(1, rows);
        pc::WriteText("\n");
        EXPECT_EQ(pc::WhereY(), rows) << rows << " rows";
    }
}

TEST_F(PcConsoleTest, ClearsTheScreenAndTheRestOfARowInTheCurrentAttribute) {
    pc::WriteText("keep this text");
    pc::GotoXY(5, 1);
    pc::SetAttribute(0x70);
    pc::ClrEol();
    EXPECT_EQ(Row(1), "keep");
    EXPECT_EQ(Attr(4, 1), 0x07);
    EXPECT_EQ(Attr(5, 1), 0x70);
    EXPECT_EQ(Attr(80, 1), 0x70);
    EXPECT_EQ(Attr(1, 2), 0x07);
    ExpectCursor(5, 1);

    pc::GotoXY(10, 10);
    pc::SetAttribute(0x1F);
    pc::ClrScr();
    ExpectCursor(1, 1);
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Attr(1, 1), 0x1F);
    EXPECT_EQ(Attr(80, 25), 0x1F);
}

TEST_F(PcConsoleTest, GotoLeavesTheCursorAloneOffTheScreen) {
    pc::GotoXY(80, 25);
    ExpectCursor(80, 25);
    // One step beyond each edge: column 0, column 81, row 0 and row 26. None may move the cursor,
    // not even along the coordinate that is in range.
    for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
        pc::GotoXY(column, row);
        ExpectCursor(80, 25);
    }
}

TEST_F(PcConsoleTest, VideoServiceAnswersAsAVga) {
    pc::Registers regs;
    regs.ax = 0x0F00;
    pc::VideoService(regs);
    EXPECT_EQ(regs.ax, 0x5003); // 80 columns, mode 3

    Start(50, 2);
    regs = {};
    regs.ax = 0x0F00;
    pc::VideoService(regs);
    EXPECT_EQ(regs.ax & 0xFF, 2); // the row count is no part of the mode

    regs = {};
    regs.ax = 0x1C00;
    regs.cx = 0x0007;
    pc::VideoService(regs);
    // The function number returned in AL is how a VGA BIOS tells that it knows the call; the check
    // of 0x12 below rests on the same rule.
    EXPECT_EQ(regs.ax & 0xFF, 0x1C);

    regs = {};
    regs.ax = 0x1200;
    regs.bx = 0x0032;
    pc::VideoService(regs);
    EXPECT_EQ(regs.ax & 0xFF, 0x12);

    regs = {};
    regs.ax = 0x1200;
    regs.bx = 0x0010;
    // A value the answer must replace: finding it unchanged would mean that the call was ignored.
    regs.cx = 0xFFFF;
    pc::VideoService(regs);
    EXPECT_NE(regs.cx, 0xFFFF);
}

TEST_F(PcConsoleTest, CursorShapeIsKeptAndReadBack) {
    auto shape = [](std::uint16_t cx) {
        pc::Registers regs;
        regs.ax = 0x0100;
        regs.cx = cx;
        pc::VideoService(regs);
        // Cleared between setting and reading, so that the shape returned comes from the service
        // and not from the value left in the register.
        regs = {};
        regs.ax = 0x0300;
        pc::VideoService(regs);
        return regs.cx;
    };
    EXPECT_EQ(shape(0x0E00), 0x0E00); // hidden: start 14, end 0
    EXPECT_EQ(shape(0x0607), 0x0607);
    EXPECT_EQ(shape(0x0C0D), 0x0C0D);
}

TEST_F(PcConsoleTest, StatusPortLetsEveryRetraceWaitEnd) {
    // A store loop waits for bit 3 or bit 0 set, then for bit 0 clear and set
    // again: successive reads must show both states.
    std::uint8_t first = pc::PortIn(0x3DA);
    std::uint8_t second = pc::PortIn(0x3DA);
    EXPECT_NE(first & 0x09, second & 0x09);
    // Together the two reads must show both bits set, and the check above makes them differ. A
    // pair such as 0x00 and 0x09 passes, while 0x09 twice would keep a wait for a clear bit 0 from
    // ending.
    EXPECT_EQ((first | second) & 0x09, 0x09);
}

TEST_F(PcConsoleTest, MouseVectorIsSetOnlyWithADriver) {
    // 0xCC is 4 * 0x33, the place of the mouse interrupt in the vector table.
    EXPECT_EQ(pc::PeekWord(0, 0xCC), 0);
    seam::UseScriptedMouse({});
    EXPECT_NE(pc::PeekWord(0, 0xCC), 0);
}

TEST_F(PcConsoleTest, ScriptedKeysComeInOrderAndEnterOnceInputHasEnded) {
    // The length is given because the text holds a zero byte, the first half of an extended key; H
    // is 72, the scan code of Up.
    seam::PushKeys(std::string("a\0H", 3));
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 'a');
    EXPECT_EQ(pc::ReadKey(), 0);
    EXPECT_EQ(pc::ReadKey(), 72);
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_FALSE(pc::KeyboardEnded());
    seam::EndKeys();
    EXPECT_TRUE(pc::KeyboardEnded());
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 13);
}

TEST_F(PcConsoleTest, IdleWithNothingScriptedEndsTheInput) {
    pc::Idle();
    EXPECT_TRUE(pc::KeyboardEnded());
    // New keys open the ended input again, so the end is no final state on the scripted console.
    seam::PushKeys("x");
    EXPECT_FALSE(pc::KeyboardEnded());
    EXPECT_EQ(pc::ReadKey(), 'x');
}

TEST_F(PcConsoleTest, BreakKeyEmptiesTheBufferWritesCaretCAndEndsWith255) {
    // Each pass enters through another call, since writing, clearing, moving the cursor and both
    // keyboard calls have to notice the break key.
    for (int where = 0; where < 5; ++where) {
        Start(25);
        pc::WriteText("text");
        // The break comes behind two ordinary keys, so it must be honoured ahead of them: ReadKey
        // may not hand out the a first.
        seam::PushKeys("ab\x03");
        try {
            switch (where) {
            case 0:
                pc::WriteText("more");
                break;
            case 1:
                pc::ClrEol();
                break;
            case 2:
                pc::GotoXY(1, 1);
                break;
            case 3:
                (void)pc::KeyPressed();
                break;
            default:
                (void)pc::ReadKey();
                break;
            }
            // Reached only if the call returned instead of ending the run.
            ADD_FAILURE() << "not honoured in case " << where;
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.exitCode, 255);
        }
        // The same text in every case shows that the break acts before the call does its work:
        // "more" is not written, and the cursor has not gone home before the ^C.
        EXPECT_EQ(Row(1), "text^C") << where;
        EXPECT_EQ(pc::WhereY(), 2);
        EXPECT_FALSE(pc::KeyPressed()); // the typed-ahead keys are gone
    }
}

TEST_F(PcConsoleTest, TonesAndPausesGoOnTheRecordedClock) {
    seam::RecordSoundAndTime();
    pc::Sound(1500);
    pc::Delay(3);
    pc::Sound(500);
    pc::Delay(5);
    pc::NoSound();
    pc::Delay(125);
    // The clock is the sum of the pauses, 3 + 5 + 125. The last pause follows NoSound, so it
    // counts here but in no tone's start.
    EXPECT_EQ(seam::RecordedMillis(), 133u);
    auto tones = seam::RecordedTones();
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].hertz, 1500u);
    EXPECT_EQ(tones[0].atMillis, 0u);
    EXPECT_EQ(tones[1].hertz, 500u);
    EXPECT_EQ(tones[1].atMillis, 3u);
    // Silence is recorded as a tone of 0 hertz, at 3 + 5 = 8, and so marks where the tone before
    // it ends.
    EXPECT_EQ(tones[2].hertz, 0u);
    EXPECT_EQ(tones[2].atMillis, 8u);
}

} // namespace
