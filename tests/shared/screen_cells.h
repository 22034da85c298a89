// A terminal's screen as cells: the glyph each cell shows (UTF-8) and its
// colours as the PC's numbers, and the SGR sequences ("ESC [ ... m") that set
// those colours. The end-to-end tests read tmux's screen into it; the unit
// tests read into it what the program writes to a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One cell as the terminal shows it. Colours are the PC's numbers (0 black,
// 1 blue, ... 15 white); -1 is the terminal's own colour, -2 one outside the
// sixteen.
struct ScreenCell {
    std::string glyph = " "; // UTF-8
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool blink = false;

    bool operator==(const ScreenCell&) const = default;
};

struct Screen {
    std::vector<std::vector<ScreenCell>> cells; // [row - 1][column - 1]

    int Rows() const { return static_cast<int>(cells.size()); }
    // Row r (from 1) as text, trailing blanks dropped.
    std::string Text(int row) const;
    // The whole screen, one line a row.
    std::string AllText() const;
    const ScreenCell& Cell(int column, int row) const;
    // The terminal's own colours count as light grey on black, as the
    // program shows attribute 07h.
    int Foreground(int column, int row) const;
    int Background(int column, int row) const;
    int Attribute(int column, int row) const; // background << 4 | foreground
    // Column (from 1) where text starts in row, or 0.
    int Find(std::string_view text, int row) const;
};

// The numbers of a control sequence's parameters, separated by ";" or ":";
// an empty one is 0.
std::vector<int> SequenceParameters(std::string_view parameters);

// Applies the parameters of one SGR sequence (what stands between "ESC ["
// and "m") to pen: reset, bold, blink, reverse, the sixteen colours, the
// terminal's own colours, and 256-colour and direct colours.
void ApplySgr(std::string_view parameters, ScreenCell& pen);

// How many bytes the UTF-8 character that begins with lead takes: 1 to 4.
std::size_t Utf8Length(unsigned char lead);
