/*
 * Turns SGR parameters into the colours and flags of a pen, and reads text, colours and positions
 * back out of a grid of cells. SequenceParameters splits the numbers and ApplySgr runs them over a
 * pen that the caller keeps from one sequence to the next. The Screen methods only read cells that
 * the caller has filled, with columns and rows from 1.
 */
#include "shared/screen_cells.h"

#include <array>
#include <cstddef>

namespace {

// The PC's colour order (blue first) and the terminal's (red first) are each
// other's mirror.
constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Terminal colour 9 becomes 8 + kPcOfAnsi[1] = 12. Numbers from 16 up have no PC counterpart here
// and give -2.
int ColourOf256(int n) {
    if (n >= 0 && n < 8) {
        return kPcOfAnsi[static_cast<std::size_t>(n)];
    }
    if (n >= 8 && n < 16) {
        return 8 + kPcOfAnsi[static_cast<std::size_t>(n - 8)];
    }
    return -2;
}

} // namespace

std::vector<int> SequenceParameters(std::string_view parameters) {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : parameters) {
        if (c == ';' || c == ':') {
            values.push_back(any ? value : 0);
            value = 0;
            any = false;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        }
    }
    // The last number has no separator after it. An empty string therefore gives a single 0, which
    // ApplySgr takes as a reset, and "1;;31" gives 1, 0, 31.
    values.push_back(any ? value : 0);
    return values;
}

void ApplySgr(std::string_view parameters, ScreenCell& pen) {
    const std::vector<int> values = SequenceParameters(parameters);
    for (std::size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        if (v == 0) {
            // The whole cell is replaced, glyph included, so a glyph has to be set after the
            // sequence is applied.
            pen = ScreenCell{};
        } else if (v == 1) {
            // Bold stays apart from the colour: "1;31" gives foreground 4 with bold set, not 12.
            pen.bold = true;
        } else if (v == 22) {
            pen.bold = false;
        } else if (v == 5) {
            pen.blink = true;
        } else if (v == 25) {
            pen.blink = false;
        } else if (v == 7) {
            pen.reverse = true;
        } else if (v == 27) {
            pen.reverse = false;
        } else if (v >= 30 && v <= 37) {
            pen.foreground = kPcOfAnsi[static_cast<std::size_t>(v - 30)];
        } else if (v >= 90 && v <= 97) {
            pen.foreground = 8 + kPcOfAnsi[static_cast<std::size_t>(v - 90)];
        } else if (v == 39) {
            pen.foreground = -1;
        } else if (v >= 40 && v <= 47) {
            pen.background = kPcOfAnsi[static_cast<std::size_t>(v - 40)];
        } else if (v >= 100 && v <= 107) {
            pen.background = 8 + kPcOfAnsi[static_cast<std::size_t>(v - 100)];
        } else if (v == 49) {
            pen.background = -1;
        } else if (v == 38 || v == 48) {
            int colour = -2;
            if (i + 2 < values.size() && values[i + 1] == 5) {
                colour = ColourOf256(values[i + 2]);
                // The operands are skipped, or the 5 in "38;5;9" would be read again as blink.
                i += 2;
            } else if (i + 4 < values.size() && values[i + 1] == 2) {
                // Direct colours keep -2; their mode and three components are only stepped over.
                i += 4;
            }
            (v == 38 ? pen.foreground : pen.background) = colour;
        }
    }
}

// ASCII and continuation bytes both give 1; 0xE2 gives 3.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

std::string Screen::Text(int row) const {
    std::string text;
    for (const ScreenCell& cell : cells.at(static_cast<std::size_t>(row - 1))) {
        text += cell.glyph;
    }
    // On a blank row the search answers npos, and npos + 1 wraps to 0, which gives an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Screen::AllText() const {
    std::string text;
    for (int row = 1; row <= Rows(); ++row) {
        text += Text(row) + "\n";
    }
    return text;
}

const ScreenCell& Screen::Cell(int column, int row) const {
    return cells.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

int Screen::Foreground(int column, int row) const {
    int colour = Cell(column, row).foreground;
    // Only -1 is translated; -2 passes through, so a test can still see a colour outside the
    // sixteen.
    return colour == -1 ? 7 : colour;
}

int Screen::Background(int column, int row) const {
    int colour = Cell(column, row).background;
    return colour == -1 ? 0 : colour;
}

int Screen::Attribute(int column, int row) const {
    // Background 1 and foreground 15 give 1Fh. The result is an attribute only if neither colour
    // is -2.
    return Background(column, row) << 4 | Foreground(column, row);
}

int Screen::Find(std::string_view text, int row) const {
    std::string line;
    std::vector<int> columnAt; // the column of each byte of line
    const auto& rowCells = cells.at(static_cast<std::size_t>(row - 1));
    for (std::size_t c = 0; c < rowCells.size(); ++c) {
        line += rowCells[c].glyph;
        // Each byte of a glyph gets its cell's column. A three-byte glyph followed by "A" gives 1,
        // 1, 1, 2, so "A", found at byte 3, is in column 2.
        columnAt.resize(line.size(), static_cast<int>(c) + 1);
    }
    std::size_t at = line.find(text);
    return at == std::string::npos ? 0 : columnAt[at];
}
