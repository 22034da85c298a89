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
// text in its order, so that no title, message or prompt is lost: what has
// no room on the terminal goes to its scroll-back.
RowMap ChosenRows(const Target& target) {
    std::array<bool, kMaxRows + 1> kept{};
    std::array<RowKind, kMaxRows + 1> kinds{};
    for (int row = 1; row <= target.pageRows; ++row) {
        kept[static_cast<std::size_t>(row)] = true;
        kinds[static_cast<std::size_t>(row)] = KindOfRow(target, row);
    }
    // The cursor's row stays: the next output, and the shell's prompt after
    // the run, stand there.
    auto mayLeave = [&](int row, RowKind kind) {
        auto index = static_cast<std::size_t>(row);
        return kept[index] && kinds[index] == kind && row != target.cursorRow;
    };
    int toDrop = target.pageRows - target.terminalRows;
    for (RowKind kind : {RowKind::blank, RowKind::frame}) {
        for (int row = target.pageRows; row >= 1 && toDrop > 0; --row) {
            if (mayLeave(row, kind)) {
                kept[static_cast<std::size_t>(row)] = false;
                --toDrop;
            }
        }
    }
    RowMap rows;
    // Chosen: rows of text that do not fit leave from the top, into the
    // scroll-back, as the top rows of a terminal of the page's rows would
    // scroll there; the rows left out up to the next row shown go with them.
    for (int row = 1; row <= target.pageRows && toDrop > 0; ++row) {
        if (mayLeave(row, RowKind::text)) {
            kept[static_cast<std::size_t>(row)] = false;
            --toDrop;
            rows.scrollBack = row;
        }
    }
    while (rows.scrollBack > 0 && rows.scrollBack < target.pageRows &&
           !kept[static_cast<std::size_t>(rows.scrollBack + 1)]) {
        ++rows.scrollBack;
    }
    for (int row = 1; row <= target.pageRows; ++row) {
        if (kept[static_cast<std::size_t>(row)]) {
            rows.pageRow[static_cast<std::size_t>(rows.count++)] = row;
        }
    }
    return rows;
}

// The page moved up a row: each terminal row shows the page row above the
// one it showed; the one that showed page row 1 shows none of the page now.
void ShiftRowMap(RowMap& rows) {
    int count = 0;
    for (int row = 0; row < rows.count; ++row) {
        int pageRow = rows.pageRow[static_cast<std::size_t>(row)];
        if (pageRow > 1) {
            rows.pageRow[static_cast<std::size_t>(count++)] = pageRow - 1;
        }
    }
    rows.count = count;
    rows.scrollBack = std::max(0, rows.scrollBack - 1);
}

// Moves the whole terminal up by count rows (its top rows go to the
// scroll-back), blank rows in the terminal's own colours at the bottom.
void AppendWholeScroll(std::string& out, Shown& shown, const Target& target, int count) {
    if (shown.attribute != 0x07) {
        out += "\x1b[0m"; // the new rows come in the terminal's own colours
        shown.attribute = 0x07;
    }
    AppendCursorTo(out, target.terminalRows, 1);
    out.append(static_cast<std::size_t>(count), '\n');
    shown.cursorColumn = 0;
    shown.cursorRow = 0;
    auto rowLength = static_cast<std::ptrdiff_t>(kColumns);
    auto begin = shown.cells.begin();
    auto end = begin + rowLength * std::min(target.terminalRows, kMaxRows);
    auto moved = std::min(end, begin + rowLength * count);
    std::move(moved, end, begin);
    std::fill(end - (moved - begin), end, kBlankCell);
}

// Draws the page row on the terminal's row: the cells that differ from what
// the terminal shows there.
void AppendRow(std::string& out, Shown& shown, const Target& target, int row, int pageRow) {
    int columns = std::min(kColumns, target.terminalColumns);
    int first = 0;
    int last = 0;
    for (int column = 1; column <= columns; ++column) {
        if (PageCell(target, pageRow, column) != ShownCell(shown, row, column)) {
            first = first == 0 ? column : first;
            last = column;
        }
    }
    if (first == 0) {
        return;
    }
    if (shown.cursorRow != row || shown.cursorColumn != first) {
        AppendCursorTo(out, row, first);
    }
    for (int column = first; column <= last; ++column) {
        std::uint32_t cell = PageCell(target, pageRow, column);
        auto attribute = static_cast<std::uint8_t>(cell >> 8);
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

// The page's rows from first to last go to the terminal's scroll-back: drawn
// on its top rows, as many at a time as it has, which then scroll off.
void AppendToScrollBack(std::string& out, Shown& shown, const Target& target, int first, int last) {
    int room = std::min(target.terminalRows, kMaxRows);
    while (first <= last) {
        int count = std::min(room, last - first + 1);
        for (int row = 1; row <= count; ++row) {
            AppendRow(out, shown, target, row, first + row - 1);
        }
        AppendWholeScroll(out, shown, target, count);
        first += count;
    }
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

void AppendClear(std::string& out, Shown& shown, const Target& /*target*/) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    SetBlank(shown);
    shown.attribute = 0x07;
    shown.cursorColumn = 1;
    shown.cursorRow = 1;
    shown.rows = RowMap{};
}

void AppendScroll(std::string& out, Shown& shown, const Target& target) {
    bool shorter = target.terminalRows < target.pageRows;
    if (shorter && target.pageOwned) {
        // The terminal shows chosen rows of the page: its top row goes to
        // the scroll-back only when it is on the terminal, and not there yet.
        bool topShown = shown.rows.count > 0 && shown.rows.pageRow[0] == 1;
        if (shown.scrolledBack > 0) {
            --shown.scrolledBack;
        } else if (topShown) {
            AppendWholeScroll(out, shown, target, 1);
        }
        ShiftRowMap(shown.rows);
        return;
    }
    if (target.terminalRows <= target.pageRows) {
        // The terminal's last row is the page's: a line feed there scrolls
        // the whole terminal, and the top row goes to its scroll-back.
        AppendWholeScroll(out, shown, target, 1);
        return;
    }
    if (shown.attribute != 0x07) {
        out += "\x1b[0m"; // the new row comes in the terminal's own colours
        shown.attribute = 0x07;
    }
    out += "\x1b[1;";
    AppendNumber(out, target.pageRows);
    out += 'r';
    AppendCursorTo(out, target.pageRows, 1);
    out += "\n\x1b[r";
    shown.cursorColumn = 0;
    shown.cursorRow = 0;
    auto rowLength = static_cast<std::ptrdiff_t>(kColumns);
    auto begin = shown.cells.begin();
    auto end = begin + rowLength * target.pageRows;
    std::move(begin + rowLength, end, begin);
    std::fill(end - rowLength, end, kBlankCell);
}

void AppendDifference(std::string& out, Shown& shown, const Target& target) {
    RowMap rows = MapRows(target);
    if (rows.scrollBack > shown.scrolledBack) {
        AppendToScrollBack(out, shown, target, shown.scrolledBack + 1, rows.scrollBack);
        shown.scrolledBack = rows.scrollBack;
    }
    shown.rows = rows;
    for (int row = 1; row <= shown.rows.count; ++row) {
        AppendRow(out, shown, target, row, shown.rows.pageRow[static_cast<std::size_t>(row - 1)]);
    }
    if (shown.attribute != 0x07) {
        out += "\x1b[0m";
        shown.attribute = 0x07;
    }
    int columns = std::min(kColumns, target.terminalColumns);
    int cursorRow = TerminalRowOf(shown.rows, target.cursorRow);
    int cursorColumn = std::min(target.cursorColumn, columns);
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
