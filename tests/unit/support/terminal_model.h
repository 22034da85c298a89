// A terminal as the program's output leaves it: the bytes written to it
// acted on as an xterm-like terminal acts on them, into the cells it shows,
// its cursor, its pen, and the lines it scrolled off its top. The terminal
// tests compare what the terminal shows, not the escape sequences that got
// it there, so that any rendering that shows the same passes.
//
//     TerminalModel terminal(25, 80);
//     terminal.Feed(written);
//     EXPECT_EQ(terminal.screen.Text(1), "Hi");
//     EXPECT_EQ(terminal.screen.Attribute(3, 1), 0x1E);
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shared/screen_cells.h"

struct TerminalModel {
    TerminalModel(int rows, int columns);

    // Acts on the bytes, as the next write to the terminal. A sequence cut
    // at the end waits for the rest; one the model does not know is kept in
    // unknown (and does nothing).
    void Feed(std::string_view bytes);
    // Text standing on the terminal before the program wrote anything (a
    // shell's output), in the terminal's own colours; the cursor stays.
    void Put(int column, int row, std::string_view text);

    int rows;
    int columns;
    Screen screen;        // what the terminal shows
    ScreenCell pen;       // the colours the next character is written in
    int cursorColumn = 1; // from 1
    int cursorRow = 1;    // from 1
    bool pendingWrap =
        false; // the last column was written: the next character goes on the next row
    bool cursorHidden = false; // DECTCEM
    int scrollTop = 1;         // the scrolling region, from 1
    int scrollBottom;
    int linesScrolledOff = 0;            // lines the whole screen scrolled into the scroll-back
    std::vector<std::string> scrollBack; // their texts, in their order
    int written = 0;                     // characters the last Feed wrote into cells
    int bells = 0;
    std::set<int> privateModes; // "ESC [ ? n h" modes that are set
    std::vector<std::string> unknown;

  private:
    void Act(std::string_view sequence);
    void Control(char c);
    void Print(std::string_view glyph);
    void LineFeed();
    void ScrollUp();
    void Erase(int row, int fromColumn, int toColumn);
    void CursorTo(int row, int column);

    std::string pending_; // the start of a sequence or character cut at the end of a write
    int savedColumn_ = 1;
    int savedRow_ = 1;
};
