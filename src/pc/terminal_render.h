// What to send a terminal so that it shows the video page: the cells that
// changed since the last time in 16-colour SGR with CP437 glyphs as UTF-8,
// then the cursor. And the plain-text form of what the screen shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/pc.h"

namespace pc::render {

// Which page row each terminal row shows: pageRow[t - 1] for terminal rows t
// from 1 to count (the page's rows, or the terminal's when it has fewer).
// The page's rows 1 to scrollBack belong in the terminal's scroll-back: rows
// of text that a shorter terminal has no room for, and the rows among them.
struct RowMap {
    int count = 0;
    std::array<int, kMaxRows> pageRow{};
    int scrollBack = 0;
};

// What the terminal shows, as far as it is known. Cells are character | attribute << 8,
// indexed by terminal row and column; the cursor counts from 1 in terminal rows and
// columns, 0 when not known.
struct Shown {
    std::array<std::uint32_t, kColumns * kMaxRows> cells{};
    int attribute = -1; // the SGR state, -1 when not known
    int cursorColumn = 0;
    int cursorRow = 0;
    bool cursorHidden = false;
    RowMap rows;          // the page rows the cells show
    int scrolledBack = 0; // the page's top rows that the terminal's scroll-back holds already
};

// What the terminal should show: the page rows of MapRows, only the first
// terminalColumns columns of them.
struct Target {
    const std::uint8_t* page;
    int pageRows;
    int cursorColumn;
    int cursorRow;
    bool cursorHidden;
    int terminalRows;
    int terminalColumns;
    bool monochrome; // bold and reverse in place of colours
    bool pageOwned;  // the program cleared the screen: every terminal row is the page's
};

// The page rows a terminal shows. A terminal of as many rows as the page or
// more shows them all, from its top row. A shorter one shows, before the
// program has cleared the screen, the page's bottom rows (its lines follow
// the shell's and scroll with them); after it, the rows that hold text and
// the cursor's row, in their order: rows of blanks are left out first, then
// rows of frame lines alone, each from the bottom of the page up. When even
// the rows of text do not fit, those at the top go to the terminal's
// scroll-back, with the rows between them, as on a terminal of the page's
// rows they would scroll there.
RowMap MapRows(const Target& target);
// The terminal row that shows the page row, 0 when none does.
int TerminalRowOf(const RowMap& rows, int pageRow);

// Every cell blank in 07h: the page at start, and the terminal taken to show
// it (what was on the terminal before stays until the program overwrites it).
void SetBlank(Shown& shown);

// What the environment says of the terminal: with TERM unset or dumb no
// escape sequence can work (plain text only); NO_COLOR asks for no colours
// (bold and reverse video instead).
struct TerminalSettings {
    bool escapes;
    bool colourless;
};
TerminalSettings SettingsFromEnvironment();

// The SGR sequence for an attribute: 07h is the terminal's own colours.
std::string Sgr(std::uint8_t attribute, bool monochrome);

// The terminal cleared in its own colours.
void AppendClear(std::string& out, Shown& shown, const Target& target);
// The terminal's rows of the page moved up by one, a blank row at the bottom.
// When the terminal shows chosen rows of a cleared page, the page's top row
// that leaves the page goes to the terminal's scroll-back when the terminal
// shows it (on its top row), and the difference draws the rows that then
// stand on it; a row it left out is gone, and one in the scroll-back already
// stays there.
void AppendScroll(std::string& out, Shown& shown, const Target& target);
// The page's rows that belong in the terminal's scroll-back and are not there
// yet, sent there (drawn on its top rows, which then scroll off), then the
// cells that differ, the colours back to the terminal's own, and the cursor.
void AppendDifference(std::string& out, Shown& shown, const Target& target);

// Clears the terminal from the cursor to its end when frame lines stand
// there (what a box left below the last line written), so that the shell's
// prompt after the run stands on clear rows.
void AppendClearBelowCursor(std::string& out, Shown& shown, const Target& target);

// CP437 text as plain UTF-8: each character's glyph, no escape sequence.
std::string PlainText(std::string_view cp437);

} // namespace pc::render
