// What to send a terminal so that it shows the video page: the cells that
// changed since the last time in 16-colour SGR with CP437 glyphs as UTF-8,
// then the cursor. And the plain-text form of what the screen shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace pc::render {

// What the terminal shows, as far as it is known. Cells are character | attribute << 8,
// indexed by page row and column; the cursor counts from 1 in terminal rows and
// columns, 0 when not known.
struct Shown {
    std::array<std::uint32_t, kColumns * kMaxRows> cells{};
    int attribute = -1; // the SGR state, -1 when not known
    int cursorColumn = 0;
    int cursorRow = 0;
    bool cursorHidden = false;
};

// What the terminal should show. Page row r stands on terminal row
// r - (pageRows - terminalRows) when the terminal has fewer rows than the page,
// else on row r; only the first terminalColumns columns are shown.
struct Target {
    const std::uint8_t* page;
    int pageRows;
    int cursorColumn;
    int cursorRow;
    bool cursorHidden;
    int terminalRows;
    int terminalColumns;
    bool monochrome; // bold and reverse in place of colours
};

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
void AppendScroll(std::string& out, Shown& shown, const Target& target);
// The cells that differ, the colours back to the terminal's own, and the cursor.
void AppendDifference(std::string& out, Shown& shown, const Target& target);

// CP437 text as plain UTF-8: each character's glyph, no escape sequence.
std::string PlainText(std::string_view cp437);

} // namespace pc::render
