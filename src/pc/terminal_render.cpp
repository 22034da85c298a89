/*
 * Turns a page of character and attribute bytes into terminal escape sequences by comparing it
 * with a record of what the terminal already shows. The Append functions add bytes to a caller's
 * string and update Shown to match, so the string must reach the terminal whole and in order for
 * the record to stay true. AppendDifference chooses the visible page rows through MapRows and
 * stores that choice in Shown, where AppendClearBelowCursor reads it later. Page rows and terminal
 * rows both count from 1 but differ on a short terminal.
 */
#include "pc/terminal_render.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "dos/cp437.h"

namespace pc::render {
namespace {

constexpr std::uint32_t kBlankCell = 0x0720u; // a blank in 07h

// The PC's colour order (blue first) in the terminal's (red first).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// What a page row holds, in the order its rows are left out on a short terminal.
enum class RowKind { blank, frame, text };

// A blank shows nothing: a space (or its look-alikes) on a black background.
bool IsBlank(std::uint32_t cell) {
    auto character = static_cast<std::uint8_t>(cell & 0xFF);
    // Blink (80h) and the foreground are ignored, so a blinking space on black is still blank,
    // while a space on a coloured background counts as text.
    bool background = ((cell >> 8) & 0x70) != 0;
    return !background && (character == ' ' || character == 0 || character == 0xFF);
}

// The single and double frame lines of the PC's character set.
bool IsFrameLine(std::uint32_t cell) {
    auto character = static_cast<std::uint8_t>(cell & 0xFF);
    // The range stops before the solid block at DBh, so shading blocks and bars count as text.
    return character >= 0xB3 && character <= 0xDA;
}

void AppendNumber(std::string& out, int number) {
    out += std::to_string(number);
}

void AppendCursorTo(std::string& out, int row, int column) {
    out += "\x1b[";
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, column);
    out += 'H';
}

std::uint32_t PageCell(const Target& target, int row, int column) {
    // Two bytes a cell, character first: row 2, column 1 starts at byte 2 * kColumns.
    std::size_t offset =
        (static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1)) * 2;
    return static_cast<std::uint32_t>(target.page[offset]) |
           static_cast<std::uint32_t>(target.page[offset + 1]) << 8;
}

// The row here is a terminal row, not a page row. The reference lets callers record a cell as soon
// as it is sent.
std::uint32_t& ShownCell(Shown& shown, int row, int column) {
    return shown
        .cells[static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1)];
}

// One cell that is neither blank nor frame settles the row as text, so a box side with words
// inside is text, while a border with spaces around it stays frame.
RowKind KindOfRow(const Target& target, int row) {
    RowKind kind = RowKind::blank;
    for (int column = 1; column <= kColumns; ++column) {
        std::uint32_t cell = PageCell(target, row, column);
        if (IsFrameLine(cell)) {
            kind = RowKind::frame;
        } else if (!IsBlank(cell)) {
            return RowKind::text;
        }
    }
    return kind;
}

// Chosen: a cleared page on a terminal of fewer rows keeps every row of
// text in its order, so that no title, message or prompt is lost.
RowMap ChosenRows(const Target& target) {
    std::array<bool, kMaxRows + 1> kept{};
    std::array<RowKind, kMaxRows + 1> kinds{};
    for (int row = 1; row <= target.pageRows; ++row) {
        kept[static_cast<std::size_t>(row)] = true;
        kinds[static_cast<std::size_t>(row)] = KindOfRow(target, row);
    }
    int toDrop = target.pageRows - target.terminalRows;
    // For example, with 25 page rows on 20 terminal rows, five must go. If three are blank and
    // four are frame, with the cursor on none of them, the three blank rows go, then the two
    // lowest frame rows, and no text is lost.
    for (RowKind kind : {RowKind::blank, RowKind::frame, RowKind::text}) {
        for (int row = target.pageRows; row >= 1 && toDrop > 0; --row) {
            auto index = static_cast<std::size_t>(row);
            // The cursor's row stays: the next output, and the shell's prompt
            // after the run, stand there.
            if (kept[index] && kinds[index] == kind && row != target.cursorRow) {
                kept[index] = false;
                --toDrop;
            }
        }
    }
    RowMap rows;
    // Collecting from the top down restores page order, whichever order the rows were dropped in.
    for (int row = 1; row <= target.pageRows; ++row) {
        if (kept[static_cast<std::size_t>(row)]) {
            rows.pageRow[static_cast<std::size_t>(rows.count++)] = row;
        }
    }
    return rows;
}

} // namespace

RowMap MapRows(const Target& target) {
    int terminalRows = std::max(1, target.terminalRows);
    if (terminalRows < target.pageRows && target.pageOwned) {
        return ChosenRows(target);
    }
    RowMap rows;
    rows.count = std::min(terminalRows, target.pageRows);
    // A 25-row page on a 20-row terminal gives an offset of 5: terminal row 1 shows page row 6 and
    // row 20 shows page row 25. On a tall enough terminal the offset is 0.
    int offset = target.pageRows - rows.count;
    for (int row = 1; row <= rows.count; ++row) {
        rows.pageRow[static_cast<std::size_t>(row - 1)] = row + offset;
    }
    return rows;
}

int TerminalRowOf(const RowMap& rows, int pageRow) {
    for (int row = 1; row <= rows.count; ++row) {
        if (rows.pageRow[static_cast<std::size_t>(row - 1)] == pageRow) {
            return row;
        }
    }
    return 0;
}

void SetBlank(Shown& shown) {
    shown.cells.fill(kBlankCell);
}

TerminalSettings SettingsFromEnvironment() {
    const char* term = std::getenv("TERM");
    const char* noColour = std::getenv("NO_COLOR");
    bool dumb = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
    // An empty NO_COLOR counts as unset.
    return {!dumb, noColour != nullptr && *noColour != '\0'};
}

std::string Sgr(std::uint8_t attribute, bool monochrome) {
    if (attribute == 0x07) {
        return "\x1b[0m";
    }
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    bool blink = (attribute & 0x80) != 0;
    // The leading 0 resets everything first, so bold, reverse or blink from the previous attribute
    // cannot linger.
    std::string out = "\x1b[0";
    if (monochrome) {
        if (foreground >= 8) {
            out += ";1";
        }
        if (background != 0) {
            out += ";7";
        }
    } else {
        out += ';';
        // Attribute 1Eh has foreground 14 and background 1: 90 + 3 and 40 + 4 give "0;93;44". In
        // monochrome it becomes "0;1;7".
        AppendNumber(out, (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7]);
        out += ';';
        AppendNumber(out, 40 + kAnsiColour[background]);
    }
    if (blink) {
        out += ";5";
    }
    out += 'm';
    return out;
}

// Colours are reset before the erase because many terminals fill erased cells with the current
// background. The recorded row choice and cursor visibility are left as they were.
void AppendClear(std::string& out, Shown& shown, const Target& /*target*/) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    SetBlank(shown);
    shown.attribute = 0x07;
    shown.cursorColumn = 1;
    shown.cursorRow = 1;
}

void AppendScroll(std::string& out, Shown& shown, const Target& target) {
    bool shorter = target.terminalRows < target.pageRows;
    if (shorter && target.pageOwned) {
        return; // the rows the terminal shows are chosen again: the difference draws them
    }
    if (shown.attribute != 0x07) {
        out += "\x1b[0m"; // the new row comes in the terminal's own colours
        shown.attribute = 0x07;
    }
    int rows = std::min(target.terminalRows, target.pageRows);
    if (target.terminalRows <= target.pageRows) {
        // The terminal's last row is the page's: a line feed there scrolls
        // the whole terminal, and the top row goes to its scroll-back.
        AppendCursorTo(out, target.terminalRows, 1);
        out += '\n';
    } else {
        // On a taller terminal the scroll region is limited to the page's rows, so the rows below
        // it stay put; the closing sequence restores the full region.
        out += "\x1b[1;";
        AppendNumber(out, target.pageRows);
        out += 'r';
        AppendCursorTo(out, target.pageRows, 1);
        out += "\n\x1b[r";
    }
    // Zero matches no real position, so the next AppendDifference must send an explicit cursor
    // move.
    shown.cursorColumn = 0;
    shown.cursorRow = 0;
    auto rowLength = static_cast<std::ptrdiff_t>(kColumns);
    auto begin = shown.cells.begin();
    auto end = begin + rowLength * rows;
    // The record scrolls along with the terminal; otherwise the next difference would compare each
    // row with its old neighbour and redraw needlessly.
    std::move(begin + rowLength, end, begin);
    std::fill(end - rowLength, end, kBlankCell);
}

void AppendDifference(std::string& out, Shown& shown, const Target& target) {
    shown.rows = MapRows(target);
    int columns = std::min(kColumns, target.terminalColumns);
    for (int row = 1; row <= shown.rows.count; ++row) {
        int pageRow = shown.rows.pageRow[static_cast<std::size_t>(row - 1)];
        // Zero means no difference yet. Changes in columns 5 and 9 send all of 5 to 9 in one run,
        // including unchanged cells, which needs just one cursor move.
        int first = 0;
        int last = 0;
        for (int column = 1; column <= columns; ++column) {
            if (PageCell(target, pageRow, column) != ShownCell(shown, row, column)) {
                first = first == 0 ? column : first;
                last = column;
            }
        }
        if (first == 0) {
            continue;
        }
        if (shown.cursorRow != row || shown.cursorColumn != first) {
            AppendCursorTo(out, row, first);
        }
        for (int column = first; column <= last; ++column) {
            std::uint32_t cell = PageCell(target, pageRow, column);
            auto attribute = static_cast<std::uint8_t>(cell >> 8);
            // The unknown state, -1, equals no byte value, so the first cell sent after it always
            // carries its SGR sequence.
            if (shown.attribute != attribute) {
                out += Sgr(attribute, target.monochrome);
                shown.attribute = attribute;
            }
            dos::AppendUtf8(out, dos::Cp437Glyph(static_cast<std::uint8_t>(cell & 0xFF)));
            ShownCell(shown, row, column) = cell;
        }
        // After the last column the terminal may be waiting to wrap.
        shown.cursorRow = last < columns ? row : 0;
        shown.cursorColumn = last + 1;
    }
    if (shown.attribute != 0x07) {
        out += "\x1b[0m";
        shown.attribute = 0x07;
    }
    int cursorRow = TerminalRowOf(shown.rows, target.cursorRow);
    int cursorColumn = std::min(target.cursorColumn, columns);
    // When the cursor's page row is not shown, no move is sent and the cursor stays where the last
    // run left it.
    if (cursorRow >= 1 && (cursorRow != shown.cursorRow || cursorColumn != shown.cursorColumn)) {
        AppendCursorTo(out, cursorRow, cursorColumn);
        shown.cursorRow = cursorRow;
        shown.cursorColumn = cursorColumn;
    }
    if (target.cursorHidden != shown.cursorHidden) {
        out += target.cursorHidden ? "\x1b[?25l" : "\x1b[?25h";
        shown.cursorHidden = target.cursorHidden;
    }
}

// Relies on the row choice and cursor position left by an earlier AppendDifference for the same
// target; with an unknown cursor row it does nothing.
void AppendClearBelowCursor(std::string& out, Shown& shown, const Target& target) {
    int columns = std::min(kColumns, target.terminalColumns);
    int row = TerminalRowOf(shown.rows, target.cursorRow);
    if (row == 0 || shown.cursorRow != row) {
        return; // the cursor is not on the terminal
    }
    // A cursor beyond the terminal's edge stands after the row's last column.
    int column = target.cursorColumn <= columns ? target.cursorColumn : 0;
    if (column == 0) {
        // This may step past the last shown row; the search below then finds no frame line and
        // nothing is erased.
        ++row;
        column = 1;
    }
    bool frameBelow = false;
    for (int r = row; r <= shown.rows.count && !frameBelow; ++r) {
        for (int c = r == row ? column : 1; c <= columns; ++c) {
            if (IsFrameLine(ShownCell(shown, r, c))) {
                frameBelow = true;
                break;
            }
        }
    }
    if (!frameBelow) {
        return;
    }
    // Reset before erasing, so the cleared area does not take on a leftover background.
    if (shown.attribute != 0x07) {
        out += "\x1b[0m";
        shown.attribute = 0x07;
    }
    if (row != shown.cursorRow || column != shown.cursorColumn) {
        AppendCursorTo(out, row, column);
    }
    out += "\x1b[J";
    // The erase runs to the terminal's end, so the record is blanked through the full page width,
    // not just the visible columns.
    for (int r = row; r <= shown.rows.count; ++r) {
        for (int c = r == row ? column : 1; c <= kColumns; ++c) {
            ShownCell(shown, r, c) = kBlankCell;
        }
    }
    // The recorded cursor was not changed above, so moving back to it keeps record and terminal in
    // agreement.
    if (row != shown.cursorRow || column != shown.cursorColumn) {
        AppendCursorTo(out, shown.cursorRow, shown.cursorColumn);
    }
}

std::string PlainText(std::string_view cp437) {
    std::string out;
    // Only a starting size: glyphs outside ASCII take more than one byte in UTF-8, and the string
    // grows as needed.
    out.reserve(cp437.size());
    for (char c : cp437) {
        dos::AppendUtf8(out, dos::Cp437Glyph(static_cast<std::uint8_t>(c)));
    }
    return out;
}

} // namespace pc::render
