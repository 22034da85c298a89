// What the terminal is sent: SGR for the attributes, CP437 glyphs as UTF-8,
// only the cells that changed, one write per console operation; and the
// lines of plain text when standard output is no terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console_internal.h"
#include "platform/pc.h"
#include "platform/seam.h"
#include "platform/terminal_render.h"
#include "support/console_screen.h"

namespace {

using pc::internal::OutputKind;

struct SgrCase {
    std::uint8_t attribute;
    bool monochrome;
    const char* expected;
};

TEST(TerminalSgr, ShowsTheSixteenColoursWithLightGreyOnBlackAsTheTerminalsOwn) {
    const SgrCase cases[] = {
        {0x07, false, "\x1b[0m"},         // the terminal's own colours
        {0x1E, false, "\x1b[0;93;44m"},   // yellow on blue
        {0x4F, false, "\x1b[0;97;41m"},   // white on red
        {0x0C, false, "\x1b[0;91;40m"},   // light red on black
        {0x70, false, "\x1b[0;30;47m"},   // black on light grey
        {0x36, false, "\x1b[0;33;46m"},   // brown on cyan
        {0x0F, false, "\x1b[0;97;40m"},   // white on black is not the default
        {0x8A, false, "\x1b[0;92;40;5m"}, // bit 7 blinks
        {0x07, true, "\x1b[0m"},
        {0x0F, true, "\x1b[0;1m"}, // without colours: bright is bold
        {0x70, true, "\x1b[0;7m"}, // and a background is reverse
        {0x7F, true, "\x1b[0;1;7m"},
    };
    for (const SgrCase& c : cases) {
        EXPECT_EQ(pc::render::Sgr(c.attribute, c.monochrome), c.expected)
            << std::hex << int{c.attribute} << (c.monochrome ? " monochrome" : "");
    }
}

TEST(TerminalPlainText, ShowsGlyphsAndNoEscapes) {
    EXPECT_EQ(pc::render::PlainText("  ab  "), "  ab  ");
    EXPECT_EQ(pc::render::PlainText("\xC9\xCD\x01\x1b"), "╔═☺←"); // no escapes get through
}

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override { Use(OutputKind::terminal, 25, 80); }
    void TearDown() override { pc::internal::StopOutput(); }

    void Use(OutputKind kind, int rows, int columns, int pageRows = 25) {
        seam::UseScriptedConsole(pageRows);
        writes.clear();
        pc::internal::CaptureOutput(kind, rows, columns, &writes);
    }
    // The one write the last operation made.
    std::string Written() {
        EXPECT_EQ(writes.size(), 1u);
        std::string all;
        for (const std::string& w : writes) {
            all += w;
        }
        writes.clear();
        return all;
    }
    static void Poke(int column, int row, char c, std::uint8_t attribute) {
        std::uint8_t* page = pc::VideoMemory(0xB800);
        page[(row - 1) * 160 + (column - 1) * 2] = static_cast<std::uint8_t>(c);
        page[(row - 1) * 160 + (column - 1) * 2 + 1] = attribute;
    }
    static void CursorShape(std::uint16_t cx) {
        pc::Registers regs;
        regs.ax = 0x0100;
        regs.cx = cx;
        pc::VideoService(regs);
    }

    std::vector<std::string> writes;
};

TEST_F(TerminalTest, EachOperationIsOneWriteOfWhatChanged) {
    pc::WriteText("Hi");
    EXPECT_EQ(Written(), "\x1b[1;1HHi"); // the cursor stands after the text already
    pc::GotoXY(10, 5);
    EXPECT_EQ(Written(), "\x1b[5;10H");
    pc::GotoXY(10, 5);
    EXPECT_TRUE(writes.empty()); // nothing changed, nothing written
}

TEST_F(TerminalTest, ColoursAndGlyphsOfARun) {
    pc::SetAttribute(0x1E);
    pc::WriteText("\xC9\xCD");
    pc::SetAttribute(0x07);
    pc::WriteText("x");
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], "\x1b[1;1H\x1b[0;93;44m╔═\x1b[0m");
    EXPECT_EQ(writes[1], "x");
}

TEST_F(TerminalTest, DirectWritesShowAtTheNextKeyRead) {
    pc::WriteText("a");
    writes.clear();
    Poke(5, 3, 'Z', 0x4F);
    EXPECT_TRUE(writes.empty());
    (void)pc::KeyPressed();
    EXPECT_EQ(Written(), "\x1b[3;5H\x1b[0;97;41mZ\x1b[0m\x1b[1;2H");
}

TEST_F(TerminalTest, ClearingTheScreenClearsTheTerminal) {
    pc::WriteText("old");
    writes.clear();
    pc::ClrScr();
    EXPECT_EQ(Written(), "\x1b[0m\x1b[H\x1b[2J");
    pc::SetAttribute(0x17);
    pc::ClrScr(); // a coloured clear paints every cell
    std::string out = Written();
    EXPECT_NE(out.find("\x1b[2J\x1b[0;37;44m" + std::string(80, ' ')), std::string::npos);
}

TEST_F(TerminalTest, ScrollingScrollsTheTerminalInsteadOfRedrawing) {
    pc::GotoXY(1, 25);
    pc::WriteText("bottom");
    writes.clear();
    pc::WriteText("\r\n");
    EXPECT_EQ(Written(), "\x1b[25;1H\n\x1b[25;1H");
}

TEST_F(TerminalTest, APageShorterThanTheTerminalScrollsInItsOwnRegion) {
    Use(OutputKind::terminal, 30, 80);
    pc::GotoXY(1, 25);
    writes.clear();
    pc::WriteText("\r\n");
    EXPECT_EQ(Written(), "\x1b[1;25r\x1b[25;1H\n\x1b[r\x1b[25;1H");
}

TEST_F(TerminalTest, ATerminalShorterThanThePageShowsItsBottomRows) {
    Use(OutputKind::terminal, 24, 80);
    pc::WriteText("top row");
    EXPECT_TRUE(writes.empty()); // page row 1 is not on the terminal
    pc::GotoXY(1, 25);
    writes.clear();
    pc::WriteText("x");
    EXPECT_EQ(Written(), "x");
}

TEST_F(TerminalTest, EightyColumnsAtMostAndNoMoreThanTheTerminalHas) {
    Use(OutputKind::terminal, 25, 40);
    pc::GotoXY(39, 1);
    writes.clear();
    pc::WriteText("abcd");
    EXPECT_EQ(Written(), "ab\x1b[1;40H"); // the terminal may wait to wrap
}

TEST_F(TerminalTest, CursorIsShownAndHiddenAsSetAndShownAgainAtTheEnd) {
    CursorShape(0x0E00);
    pc::GotoXY(2, 2);
    EXPECT_EQ(Written(), "\x1b[2;2H\x1b[?25l");
    CursorShape(0x2607); // bit 5 of the start line hides it too
    pc::GotoXY(2, 2);
    EXPECT_TRUE(writes.empty());
    pc::internal::FinishTerminal();
    EXPECT_EQ(Written(), "\x1b[0m\x1b[?25h");
    CursorShape(0x0607);
    pc::GotoXY(3, 2);
    EXPECT_EQ(Written(), "\x1b[2;3H");
}

TEST_F(TerminalTest, BellGoesOutWithTheText) {
    pc::WriteText("\a");
    EXPECT_EQ(Written(), "\a\x1b[1;1H");
}

class PlainTextTest : public TerminalTest {
  protected:
    void SetUp() override { Use(OutputKind::plainText, 25, 80); }
};

TEST_F(PlainTextTest, EachRowWrittenBecomesOneLine) {
    pc::WriteText("Checking the list...\r\n");
    EXPECT_EQ(Written(), "Checking the list...\n");
    pc::SetAttribute(0x4F);
    pc::WriteText("\r\n"); // an empty row is an empty line
    EXPECT_EQ(Written(), "\n");
    pc::GotoXY(30, 10);
    pc::WriteText("centred");
    EXPECT_TRUE(writes.empty()); // the row is not finished yet
    pc::WriteText("  \r\n");
    EXPECT_EQ(Written(), std::string(29, ' ') + "centred\n");
}

TEST_F(PlainTextTest, PositioningShowsAsBlanksAndOverwritingAsOnScreen) {
    pc::WriteText("abcdef");
    pc::GotoXY(3, 1);
    pc::WriteText("X");
    pc::GotoXY(10, 1);
    pc::WriteText("\xB0");
    pc::WriteText("\r");
    pc::WriteText("_");
    pc::GotoXY(1, 2); // leaving the row ends its line
    EXPECT_EQ(writes.back(), "_bXdef   ░\n");
}

TEST_F(PlainTextTest, ClearsDirectWritesAndBellsPrintNothing) {
    pc::ClrScr();
    Poke(1, 1, 'Z', 0x07);
    pc::WriteText("\a");
    pc::ClrEol();
    (void)pc::KeyPressed();
    EXPECT_TRUE(writes.empty());
}

TEST_F(PlainTextTest, TextBeforeAClearOrTheEndIsNotLost) {
    pc::WriteText("partial");
    pc::ClrScr();
    EXPECT_EQ(Written(), "partial\n");
    pc::WriteText("last words");
    pc::internal::EndPlainLine(); // what the console's exit step does first
    pc::internal::FinishTerminal();
    EXPECT_EQ(Written(), "last words\n");
}

// Text that the cursor's wrap carries on past column 80 stays one line; a
// row that the wrap only ended is a line of its own, as on the screen.
TEST_F(PlainTextTest, TextWrappedPastColumn80StaysOneLine) {
    struct Case {
        const char* what;
        void (*write)();
        std::string lines;
    };
    const Case cases[] = {
        {"85 characters", [] { pc::WriteText(std::string(85, 'w') + "\r\n"); },
         std::string(85, 'w') + "\n"},
        {"after a prompt, in two writes",
         [] {
             pc::GotoXY(27, 15);
             pc::WriteText("Press any key to continue  ");
             pc::WriteText("\\SRV\\BBS\\FILES\\NEW.ZIP was not found.\r\n");
         },
         std::string(26, ' ') +
             "Press any key to continue  \\SRV\\BBS\\FILES\\NEW.ZIP was not found.\n"},
        {"over three rows", [] { pc::WriteText(std::string(170, 'w') + "\r\n"); },
         std::string(170, 'w') + "\n"},
        {"exactly 80, then a line end", [] { pc::WriteText(std::string(80, 'w') + "\r\n"); },
         std::string(80, 'w') + "\n\n"},
        {"exactly 80, then text placed on the next row",
         [] {
             pc::WriteText(std::string(80, 'w'));
             pc::GotoXY(5, 2);
             pc::WriteText("x\r\n");
         },
         std::string(80, 'w') + "\n    x\n"},
        {"exactly 80 at the end of the run",
         [] {
             pc::WriteText(std::string(80, 'w'));
             pc::internal::EndPlainLine(); // the console's exit step
             pc::internal::FinishTerminal();
         },
         std::string(80, 'w') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(OutputKind::plainText, 25, 80);
        c.write();
        std::string all;
        for (const std::string& w : writes) {
            all += w;
        }
        EXPECT_EQ(all, c.lines);
    }
}

// A row that waits for a key goes out before the wait, without a line end;
// the rest of the row follows once it is done.
TEST_F(PlainTextTest, ARowThatWaitsForAKeyIsWrittenBeforeTheWait) {
    pc::GotoXY(26, 15);
    pc::WriteText("Your choice (YN; Enter = Y):  ");
    EXPECT_TRUE(writes.empty());
    seam::PushKeys("y");
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(Written(), std::string(25, ' ') + "Your choice (YN; Enter = Y):");
    EXPECT_EQ(pc::ReadKey(), 'y');
    EXPECT_TRUE(writes.empty()); // nothing new on the row
    pc::WriteText("Y\r\n");
    EXPECT_EQ(Written(), "  Y\n");
}

// A console write is trapped: the first write to standard output that fails
// ends the program with the run-time error of its errno, once; what the way
// out writes after it is dropped.
TEST(TerminalWriteFailure, EndsTheProgramWithTheRunTimeErrorOfItsErrno) {
    struct Case {
        const char* what;
        int exitCode;
        const char* report;
    };
    const Case cases[] = {
        {"a full disk", 101, "Runtime error 101: Disk write error.\n"},
        {"a closed pipe", 162, "Runtime error 162: Hardware failure.\n"},
    };
    ::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console_test::StartScriptedConsole(25);
        pc::internal::CaptureOutput(OutputKind::plainText, 25, 80, nullptr); // written for real
        int output = -1;
        if (c.exitCode == 101) {
            output = ::open("/dev/full", O_WRONLY);
        } else {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[0]);
            output = ends[1];
        }
        ASSERT_GE(output, 0);
        std::fflush(stdout);
        int savedOutput = ::dup(STDOUT_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::close(output);

        int exitCode = -1;
        int endings = 0;
        ::testing::internal::CaptureStderr();
        try {
            pc::WriteText("Checking the list...\r\n");
        } catch (const console_test::ProgramEnded& ended) {
            exitCode = ended.exitCode;
            ++endings;
        }
        try {
            pc::WriteText("File placed on file list.\r\n");
            pc::internal::FinishTerminal();
        } catch (const console_test::ProgramEnded&) {
            ++endings;
        }
        std::string errors = ::testing::internal::GetCapturedStderr();
        ::dup2(savedOutput, STDOUT_FILENO);
        ::close(savedOutput);
        pc::internal::StopOutput();

        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(endings, 1);
        EXPECT_EQ(errors, c.report);
    }
    ::signal(SIGPIPE, SIG_DFL);
}

} // namespace
