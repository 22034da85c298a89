// What the terminal shows: the attributes in SGR colours, CP437 glyphs as
// UTF-8, only the cells that changed, one write per console operation; and
// the lines of plain text when standard output is no terminal. What is
// written to a terminal is acted on by a model of one and compared cell by
// cell, so any rendering that shows the same passes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/screen.h"
#include "pc/console_internal.h"
#include "pc/pc.h"
#include "pc/terminal_render.h"
#include "seams/seam.h"
#include "support/console_screen.h"
#include "support/terminal_model.h"

namespace {

using pc::internal::OutputKind;

// The pen an attribute should give: colours as the PC numbers them (-1 the
// terminal's own), and bold, reverse and blink.
ScreenCell Pen(int foreground, int background, bool bold = false, bool reverse = false,
               bool blink = false) {
    ScreenCell pen;
    pen.foreground = foreground;
    pen.background = background;
    pen.bold = bold;
    pen.reverse = reverse;
    pen.blink = blink;
    return pen;
}

TEST(TerminalSgr, ShowsTheSixteenColoursWithLightGreyOnBlackAsTheTerminalsOwn) {
    struct Case {
        std::uint8_t attribute;
        bool monochrome;
        ScreenCell pen;
    };
    const Case cases[] = {
        {0x07, false, Pen(-1, -1)},                    // the terminal's own colours
        {0x1E, false, Pen(14, 1)},                     // yellow on blue
        {0x4F, false, Pen(15, 4)},                     // white on red
        {0x0C, false, Pen(12, 0)},                     // light red on black
        {0x70, false, Pen(0, 7)},                      // black on light grey
        {0x36, false, Pen(6, 3)},                      // brown on cyan
        {0x0F, false, Pen(15, 0)},                     // white on black is not the default
        {0x8A, false, Pen(10, 0, false, false, true)}, // bit 7 blinks
        {0x07, true, Pen(-1, -1)},
        {0x0F, true, Pen(-1, -1, true)},        // without colours: bright is bold
        {0x70, true, Pen(-1, -1, false, true)}, // and a background is reverse
        {0x7F, true, Pen(-1, -1, true, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << int{c.attribute} << (c.monochrome ? " monochrome" : ""));
        TerminalModel terminal(1, 80);
        terminal.Feed("\x1b[1;5;7;35;42m"); // whatever was in effect before
        terminal.Feed(pc::render::Sgr(c.attribute, c.monochrome));
        EXPECT_EQ(terminal.pen, c.pen);
        EXPECT_TRUE(terminal.unknown.empty());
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
        terminal = TerminalModel(rows, columns);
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
    // The terminal once it has the one write the last operation made.
    const TerminalModel& Shown() {
        terminal.Feed(Written());
        EXPECT_TRUE(terminal.unknown.empty())
            << "a sequence the terminal model does not know: " << terminal.unknown.front();
        return terminal;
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
    TerminalModel terminal{25, 80};
};

// The terminal's cursor, as column and row.
std::pair<int, int> CursorOf(const TerminalModel& terminal) {
    return {terminal.cursorColumn, terminal.cursorRow};
}

TEST_F(TerminalTest, EachOperationIsOneWriteOfWhatChanged) {
    pc::WriteText("Hi");
    const TerminalModel& shown = Shown();
    EXPECT_EQ(shown.screen.Text(1), "Hi");
    EXPECT_EQ(shown.written, 2);
    EXPECT_EQ(CursorOf(shown), std::pair(3, 1)); // the cursor stands after the text already
    pc::GotoXY(10, 5);
    Shown();
    EXPECT_EQ(shown.written, 0);
    EXPECT_EQ(CursorOf(shown), std::pair(10, 5));
    pc::GotoXY(10, 5);
    EXPECT_TRUE(writes.empty()); // nothing changed, nothing written
}

TEST_F(TerminalTest, ColoursAndGlyphsOfARun) {
    pc::SetAttribute(0x1E);
    pc::WriteText("\xC9\xCD");
    pc::SetAttribute(0x07);
    pc::WriteText("x");
    ASSERT_EQ(writes.size(), 2u);
    terminal.Feed(writes[0]);
    EXPECT_EQ(terminal.screen.Text(1), "╔═");
    EXPECT_EQ(terminal.screen.Cell(1, 1), [] {
        ScreenCell cell = Pen(14, 1);
        cell.glyph = "╔";
        return cell;
    }());
    EXPECT_EQ(terminal.screen.Attribute(2, 1), 0x1E);
    EXPECT_EQ(terminal.pen, ScreenCell{}); // the terminal's own colours again after the run
    terminal.Feed(writes[1]);
    EXPECT_EQ(terminal.written, 1);
    EXPECT_EQ(terminal.screen.Text(1), "╔═x");
    EXPECT_EQ(terminal.screen.Cell(3, 1).foreground, -1); // in the terminal's own colours
    EXPECT_EQ(terminal.screen.Cell(3, 1).background, -1);
    EXPECT_TRUE(terminal.unknown.empty());
}

TEST_F(TerminalTest, DirectWritesShowAtTheNextKeyRead) {
    pc::WriteText("a");
    Shown();
    Poke(5, 3, 'Z', 0x4F);
    EXPECT_TRUE(writes.empty());
    (void)pc::KeyPressed();
    const TerminalModel& shown = Shown();
    EXPECT_EQ(shown.screen.Text(3), "    Z");
    EXPECT_EQ(shown.screen.Attribute(5, 3), 0x4F);
    EXPECT_EQ(shown.written, 1);
    EXPECT_EQ(shown.pen, ScreenCell{});
    EXPECT_EQ(CursorOf(shown), std::pair(2, 1)); // back where the page's cursor stands
}

TEST_F(TerminalTest, ClearingTheScreenClearsTheTerminal) {
    terminal.Put(1, 10, "what the shell wrote before the run");
    pc::WriteText("old");
    Shown();
    pc::ClrScr();
    const TerminalModel& shown = Shown();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(shown.screen.Cell(column, row), ScreenCell{})
                << "column " << column << " row " << row;
        }
    }
    EXPECT_EQ(CursorOf(shown), std::pair(1, 1));
    pc::SetAttribute(0x17);
    pc::ClrScr(); // a coloured clear paints every cell
    Shown();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(shown.screen.Cell(column, row), [] { return Pen(7, 1); }())
                << "column " << column << " row " << row;
        }
    }
}

// A line feed on the page's last row scrolls the terminal rather than
// drawing every row again: the whole terminal when its last row is the
// page's (the top row goes to the scroll-back), the page's rows alone when
// the terminal has more rows than the page. A terminal with fewer rows than
// the page shows the page's bottom rows.
TEST_F(TerminalTest, ChosenTheTerminalScrollsThePageRowsItShows) {
    struct Case {
        const char* what;
        int terminalRows;
        int bottomRow;    // the terminal row of the page's last row
        bool topRowShown; // the page's first row is on the terminal
        int scrolledOff;  // rows the scroll puts into the scroll-back
    };
    const Case cases[] = {
        {"as many rows as the page", 25, 25, true, 1},
        {"more rows than the page", 30, 25, true, 0},
        {"fewer rows than the page", 24, 24, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(OutputKind::terminal, c.terminalRows, 80);
        if (c.terminalRows > 25) {
            terminal.Put(1, c.terminalRows, "below the page");
        }
        pc::WriteText("top row");
        if (c.topRowShown) {
            EXPECT_EQ(Shown().screen.Text(1), "top row");
        } else {
            EXPECT_TRUE(writes.empty()); // page row 1 is not on the terminal
        }
        pc::GotoXY(1, 25);
        Shown();
        pc::WriteText("bottom");
        EXPECT_EQ(Shown().screen.Text(c.bottomRow), "bottom");
        EXPECT_EQ(terminal.written, 6);

        pc::WriteText("\r\n");
        const TerminalModel& shown = Shown();
        EXPECT_EQ(shown.written, 0); // nothing drawn again
        EXPECT_EQ(shown.screen.Text(c.bottomRow - 1), "bottom");
        EXPECT_EQ(shown.screen.Text(c.bottomRow), "");
        EXPECT_EQ(shown.linesScrolledOff, c.scrolledOff);
        EXPECT_EQ(CursorOf(shown), std::pair(1, c.bottomRow));
        EXPECT_EQ(shown.scrollTop, 1); // the terminal's scrolling region as it was
        EXPECT_EQ(shown.scrollBottom, c.terminalRows);
        if (c.terminalRows > 25) {
            EXPECT_EQ(shown.screen.Text(c.terminalRows), "below the page");
        }
    }
}

TEST_F(TerminalTest, ChosenEightyColumnsAtMostAndNoMoreThanTheTerminalHas) {
    Use(OutputKind::terminal, 25, 40);
    pc::GotoXY(39, 1);
    Shown();
    pc::WriteText("abcd");
    const TerminalModel& shown = Shown();
    EXPECT_EQ(shown.screen.Text(1), std::string(38, ' ') + "ab");
    EXPECT_EQ(shown.screen.Text(2), "");
    // The terminal may wait to wrap after its last column: the cursor is
    // put back there, so that the next character lands in that column.
    EXPECT_EQ(CursorOf(shown), std::pair(40, 1));
    EXPECT_FALSE(shown.pendingWrap);
}

TEST_F(TerminalTest, CursorIsShownAndHiddenAsSetAndShownAgainAtTheEnd) {
    CursorShape(0x0E00);
    pc::GotoXY(2, 2);
    const TerminalModel& shown = Shown();
    EXPECT_EQ(CursorOf(shown), std::pair(2, 2));
    EXPECT_TRUE(shown.cursorHidden);
    CursorShape(0x2607); // bit 5 of the start line hides it too
    pc::GotoXY(2, 2);
    EXPECT_TRUE(writes.empty());
    pc::internal::FinishConsole();
    Shown();
    EXPECT_FALSE(shown.cursorHidden);
    EXPECT_EQ(shown.pen, ScreenCell{});
    CursorShape(0x0607);
    pc::GotoXY(3, 2);
    Shown();
    EXPECT_EQ(CursorOf(shown), std::pair(3, 2));
    EXPECT_FALSE(shown.cursorHidden);
}

TEST_F(TerminalTest, BellGoesOutWithTheText) {
    pc::WriteText("\a");
    const TerminalModel& shown = Shown();
    EXPECT_EQ(shown.bells, 1);
    EXPECT_EQ(shown.written, 0);
    EXPECT_EQ(CursorOf(shown), std::pair(1, 1));
}

// ---- a terminal of another size ----------------------------------------------------

// The page row as the terminal should show it: its glyphs, trailing blanks dropped.
std::string PageRowText(int row) {
    const std::uint8_t* page = pc::VideoMemory(0xB800);
    std::string cp437(reinterpret_cast<const char*>(page) + (row - 1) * 160, 160);
    std::string characters;
    for (std::size_t i = 0; i < cp437.size(); i += 2) {
        characters += cp437[i];
    }
    std::string text = pc::render::PlainText(characters);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// A box as the program draws one: the screen cleared, a frame around the
// whole page, a title, a message and a prompt in rows 10, 13 and 15, the
// cursor after the prompt.
void DrawBox() {
    pc::ClrScr();
    std::uint8_t* page = pc::VideoMemory(0xB800);
    auto frame = [page](int column, int row, std::uint8_t c) {
        page[(row - 1) * 160 + (column - 1) * 2] = c;
        page[(row - 1) * 160 + (column - 1) * 2 + 1] = 0x0C;
    };
    for (int column = 2; column < 80; ++column) {
        frame(column, 1, 0xC4);
        frame(column, 25, 0xC4);
    }
    for (int row = 2; row < 25; ++row) {
        frame(1, row, 0xB3);
        frame(80, row, 0xB3);
    }
    frame(1, 1, 0xDA);
    frame(80, 1, 0xBF);
    frame(1, 25, 0xC0);
    frame(80, 25, 0xD9);
    pc::GotoXY(12, 10);
    pc::WriteText(" Problem reading configuration file ");
    pc::GotoXY(11, 13);
    pc::WriteText("Do you want to attempt to recreate it?");
    pc::GotoXY(26, 15);
    pc::WriteText("Your choice (YN; Enter = Y):  ");
}

// The usage screen's shape: text in 13 of the page's rows, the cursor two
// rows below the last.
void DrawTextRows() {
    pc::ClrScr();
    for (int row : {1, 4, 6, 8, 10, 11, 12, 14, 15, 17, 19, 20, 21}) {
        pc::GotoXY(1, row);
        pc::WriteText("text of row " + std::to_string(row));
    }
    pc::GotoXY(1, 23);
}

// A terminal of fewer rows than a cleared page shows its rows of text and the
// cursor's row, in their order: rows of blanks are left out first, then rows
// of frame lines alone, from the bottom of the page up; when even the rows of
// text do not fit, those at the top go to the scroll-back, with the rows
// between them.
TEST_F(TerminalTest, ChosenAShorterTerminalLeavesOutBlankRowsThenFrameRowsFromTheBottomUp) {
    struct Case {
        const char* what;
        void (*draw)();
        int terminalRows;
        std::vector<int> pageRows; // the page row on each terminal row
        int scrolledBack = 0;      // the page's rows 1 to this are in the scroll-back
        int pageSize = 25;
    };
    auto upTo = [](int last) {
        std::vector<int> rows;
        for (int row = 1; row <= last; ++row) {
            rows.push_back(row);
        }
        return rows;
    };
    const Case cases[] = {
        {"a box on 24 rows", DrawBox, 24, upTo(24)},
        {"a box on 20 rows", DrawBox, 20, upTo(20)},
        {"a box on 12 rows", DrawBox, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 15}},
        {"a box on 10 rows", DrawBox, 10, {1, 2, 3, 4, 5, 6, 7, 10, 13, 15}},
        {"text rows on 24 rows", DrawTextRows, 24, upTo(24)},
        {"text rows on 14 rows",
         DrawTextRows,
         14,
         {1, 4, 6, 8, 10, 11, 12, 14, 15, 17, 19, 20, 21, 23}},
        {"text rows on 10 rows", DrawTextRows, 10, {10, 11, 12, 14, 15, 17, 19, 20, 21, 23}, 9},
        // A page of 40 rows (a tall terminal at the start) shown on 30: the
        // blank rows below the box go before any row of its frame.
        {"a box on a 40-row page, 30 rows", DrawBox, 30, upTo(30), 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(OutputKind::terminal, c.terminalRows, 80, c.pageSize);
        c.draw();
        for (const std::string& w : writes) {
            terminal.Feed(w);
        }
        writes.clear();
        ASSERT_TRUE(terminal.unknown.empty());
        for (int row = 1; row <= c.terminalRows; ++row) {
            int pageRow = c.pageRows[static_cast<std::size_t>(row - 1)];
            EXPECT_EQ(terminal.screen.Text(row), PageRowText(pageRow)) << "terminal row " << row;
            EXPECT_EQ(pc::internal::PageRowOfTerminalRow(row), pageRow);
        }
        // The cursor stands on its row's place, and only the rows that had
        // no room scrolled off.
        int cursorRow = pc::WhereY();
        auto place = std::find(c.pageRows.begin(), c.pageRows.end(), cursorRow);
        ASSERT_NE(place, c.pageRows.end());
        EXPECT_EQ(CursorOf(terminal),
                  std::pair(pc::WhereX(), static_cast<int>(place - c.pageRows.begin()) + 1));
        std::vector<std::string> scrolledBack;
        for (int row = 1; row <= c.scrolledBack; ++row) {
            scrolledBack.push_back(PageRowText(row));
        }
        EXPECT_EQ(terminal.scrollBack, scrolledBack);
    }
}

// The lines of a cleared page as a terminal keeps them: its scroll-back, then
// its rows down to the cursor's.
std::vector<std::string> KeptLines(const TerminalModel& terminal) {
    std::vector<std::string> lines = terminal.scrollBack;
    for (int row = 1; row <= terminal.cursorRow; ++row) {
        lines.push_back(terminal.screen.Text(row));
    }
    return lines;
}

std::vector<std::string> WithText(std::vector<std::string> lines) {
    lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
    return lines;
}

// Lines written on below the usage screen's rows on a short terminal (the
// options of --help): the rows that scroll off the page, or have no room on
// the terminal, go to its scroll-back in their order, so every row of text
// reaches the terminal as on one of the page's rows. On 24 rows the
// scroll-back is that of 25 rows, its blank rows too.
TEST_F(TerminalTest, ChosenRowsThatLeaveAShortTerminalGoToItsScrollBackInTheirOrder) {
    auto draw = [] {
        DrawTextRows();
        for (int line = 1; line <= 10; ++line) {
            pc::WriteText("option line " + std::to_string(line) + "\r\n");
        }
    };
    Use(OutputKind::terminal, 25, 80);
    draw();
    for (const std::string& w : writes) {
        terminal.Feed(w);
    }
    writes.clear();
    const TerminalModel tall = terminal;
    ASSERT_EQ(tall.scrollBack.size(), 8u);
    ASSERT_EQ(WithText(KeptLines(tall)).size(), 23u);

    for (int rows : {24, 20, 14, 12, 10}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        Use(OutputKind::terminal, rows, 80);
        draw();
        for (const std::string& w : writes) {
            terminal.Feed(w);
        }
        writes.clear();
        ASSERT_TRUE(terminal.unknown.empty());
        EXPECT_EQ(WithText(KeptLines(terminal)), WithText(KeptLines(tall)));
        if (rows == 24) {
            EXPECT_EQ(terminal.scrollBack, tall.scrollBack);
        }
        EXPECT_EQ(terminal.screen.Text(rows - 1), "option line 10");
        EXPECT_EQ(CursorOf(terminal), std::pair(1, rows));
    }
}

// Lines written on after a box on a short terminal: the rows it shows are
// chosen again as the page scrolls, and the cursor's row is always among them.
TEST_F(TerminalTest, ChosenLinesAfterABoxOnAShortTerminalScrollWithTheSameRows) {
    Use(OutputKind::terminal, 20, 80);
    DrawBox();
    pc::WriteText("Y\r\n");
    for (int line = 1; line <= 12; ++line) {
        pc::WriteText("outcome line " + std::to_string(line) + "\r\n");
    }
    for (const std::string& w : writes) {
        terminal.Feed(w);
    }
    writes.clear();
    // The page scrolled three rows: its last rows are the lines, the cursor's
    // row the bottom one; the frame rows above the title make room.
    EXPECT_EQ(terminal.screen.Text(20), "");
    EXPECT_EQ(CursorOf(terminal), std::pair(1, 20));
    EXPECT_EQ(terminal.screen.Text(19).rfind("outcome line 12", 0), 0u);
    int row = 19;
    for (int line = 12; line >= 1; --line, --row) {
        EXPECT_EQ(terminal.screen.Text(row).rfind("outcome line " + std::to_string(line), 0), 0u)
            << terminal.screen.AllText();
    }
    EXPECT_NE(terminal.screen.Text(row).find("Your choice (YN; Enter = Y):  Y"), std::string::npos)
        << terminal.screen.AllText();
    EXPECT_NE(terminal.screen.AllText().find("Problem reading"), std::string::npos);
}

// A resized terminal is drawn again whole at its new size, in one write, at
// the next console operation.
TEST_F(TerminalTest, ChosenAResizedTerminalIsDrawnAgainWholeAtItsNewSize) {
    DrawBox();
    for (const std::string& w : writes) {
        terminal.Feed(w);
    }
    writes.clear();
    for (auto [rows, columns] : {std::pair(20, 80), std::pair(12, 60), std::pair(25, 80)}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        pc::internal::ResizeCapturedTerminal(rows, columns);
        terminal = TerminalModel(rows, columns);
        terminal.Put(1, rows, "what the terminal kept of the old size");
        (void)pc::KeyPressed();
        const TerminalModel& shown = Shown();
        EXPECT_EQ(shown.screen.Text(1).substr(0, 3), "┌");
        std::string all = shown.screen.AllText();
        EXPECT_EQ(all.find("what the terminal kept"), std::string::npos);
        EXPECT_NE(all.find(columns < 80 ? "Problem reading configuratio" : "Problem reading"),
                  std::string::npos);
        EXPECT_NE(all.find("Your choice (YN;"), std::string::npos);
        int promptRow = pc::internal::PageRowOfTerminalRow(shown.cursorRow);
        EXPECT_EQ(promptRow, 15);
        EXPECT_EQ(shown.cursorColumn, std::min(56, columns));
        EXPECT_FALSE(shown.pendingWrap);
    }
}

// On a terminal narrower than the page, rows are cut at its edge: nothing
// wraps onto the next row, and a cursor beyond the edge stands in the last
// column.
TEST_F(TerminalTest, ChosenANarrowTerminalCutsRowsAndKeepsTheCursorInTheWindow) {
    Use(OutputKind::terminal, 24, 60);
    DrawBox();
    pc::GotoXY(70, 15);
    for (const std::string& w : writes) {
        terminal.Feed(w);
    }
    writes.clear();
    EXPECT_EQ(
        terminal.screen.Text(1), "┌" + [] {
            std::string line;
            for (int i = 0; i < 59; ++i) {
                line += "─";
            }
            return line;
        }());
    EXPECT_EQ(terminal.screen.Text(2), "│");
    EXPECT_EQ(terminal.linesScrolledOff, 0);
    EXPECT_EQ(CursorOf(terminal), std::pair(60, 15));
    EXPECT_FALSE(terminal.pendingWrap);
}

// At the end of a run what a box left below the last line written is cleared,
// so the shell's prompt stands on clear rows; a screen without a frame below
// its last line is left as it stands.
TEST_F(TerminalTest, ChosenTheEndClearsWhatABoxLeftBelowTheLastLine) {
    struct Case {
        const char* what;
        int terminalRows;
        bool box;
    };
    for (const Case& c : {Case{"a box, 25 rows", 25, true}, Case{"a box, 20 rows", 20, true},
                          Case{"a report, 25 rows", 25, false}}) {
        SCOPED_TRACE(c.what);
        Use(OutputKind::terminal, c.terminalRows, 80);
        if (c.box) {
            DrawBox();
            pc::WriteText("Y\r\nChecking the list...\r\n");
        } else {
            pc::ClrScr();
            pc::WriteText("  Program cancelled  \r\n\r\n");
            Poke(1, 25, '>', 0x4A); // the debug log's notice stays
        }
        int row = pc::WhereY();
        pc::internal::FinishConsole();
        for (const std::string& w : writes) {
            terminal.Feed(w);
        }
        writes.clear();
        ASSERT_TRUE(terminal.unknown.empty());
        EXPECT_EQ(CursorOf(terminal), std::pair(1, row));
        for (int below = row; below < c.terminalRows; ++below) {
            EXPECT_EQ(terminal.screen.Text(below), "") << "row " << below;
        }
        EXPECT_EQ(terminal.screen.Text(c.terminalRows), c.box ? "" : ">");
        if (c.box) {
            EXPECT_NE(terminal.screen.Text(row - 1).find("Checking the list..."),
                      std::string::npos);
            EXPECT_EQ(terminal.screen.Text(1).substr(0, 3), "┌"); // above stays
        }
    }
}

class PlainTextTest : public TerminalTest {
  protected:
    void SetUp() override { Use(OutputKind::plainText, 25, 80); }
};

TEST_F(PlainTextTest, ChosenEachRowWrittenBecomesOneLine) {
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

TEST_F(PlainTextTest, ChosenPositioningShowsAsBlanksAndOverwritingAsOnScreen) {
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

TEST_F(PlainTextTest, ChosenClearsDirectWritesAndBellsPrintNothing) {
    pc::ClrScr();
    Poke(1, 1, 'Z', 0x07);
    pc::WriteText("\a");
    pc::ClrEol();
    (void)pc::KeyPressed();
    EXPECT_TRUE(writes.empty());
}

TEST_F(PlainTextTest, ChosenTextBeforeAClearOrTheEndIsNotLost) {
    pc::WriteText("partial");
    pc::ClrScr();
    EXPECT_EQ(Written(), "partial\n");
    pc::WriteText("last words");
    pc::internal::FinishConsole(); // the console's exit step
    EXPECT_EQ(Written(), "last words\n");
}

// Text that the cursor's wrap carries on past column 80 stays one line; a
// row that the wrap only ended is a line of its own, as on the screen.
TEST_F(PlainTextTest, ChosenTextWrappedPastColumn80StaysOneLine) {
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
             pc::internal::FinishConsole(); // the console's exit step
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

// A line the screen's writers end after exactly 80 characters (the cursor
// has wrapped to column 1, so no new line follows) is still a line of its
// own: the next line is not joined to it.
TEST_F(PlainTextTest, MendedALineEndedInColumn80IsNotJoinedToTheNext) {
    const CountedString<80> full(std::string(80, 'w'));
    WriteLineColoured(7, full);
    WriteLineOfGlyphs(7, "next");
    WriteOfGlyphs(7, full);
    EndLine();
    BlankLine();
    WriteLineColoured(7, "last");
    std::string all;
    for (const std::string& w : writes) {
        all += w;
    }
    EXPECT_EQ(all, std::string(80, 'w') + "\nnext\n" + std::string(80, 'w') + "\n\nlast\n");
}

// A row that waits for a key goes out before the wait, without a line end;
// the rest of the row follows once it is done.
TEST_F(PlainTextTest, ChosenARowThatWaitsForAKeyIsWrittenBeforeTheWait) {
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
TEST(TerminalWriteFailure, ChosenEndsTheProgramWithTheRunTimeErrorOfItsErrno) {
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
        } catch (const unit_test::ProgramEnded& ended) {
            exitCode = ended.exitCode;
            ++endings;
        }
        try {
            pc::WriteText("File placed on file list.\r\n");
            pc::internal::FinishConsole();
        } catch (const unit_test::ProgramEnded&) {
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
