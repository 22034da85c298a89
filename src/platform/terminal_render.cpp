/*
 * Turns a page of character and attribute bytes into the escape sequences that bring a terminal up
 * to date, by comparing it with Shown, the record of what the terminal displays. AppendClear,
 * AppendScroll and AppendDifference extend the caller's string and update Shown as though the
 * bytes had already arrived, so their output must be sent whole and in order. A scroll shifts the
 * record along with the terminal, which keeps the next difference small.
 */
#include "platform/terminal_render.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace pc::render {
namespace {

constexpr std::uint32_t kBlankCell = 0x0720u; // a blank in 07h

// The PC's colour order (blue first) in the terminal's (red first).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Page rows hidden above the terminal's top: 25 page rows on 20 terminal rows give 5, so page row
// 6 appears on row 1.
int RowOffset(const Target& target) {
    return std::max(0, target.pageRows - target.terminalRows);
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
    // Rows and columns count from 1 and a cell takes two bytes, character first: row 1, column 3
    // starts at offset 4.
    std::size_t offset =
        (static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1)) * 2;
    return static_cast<std::uint32_t>(target.page[offset]) |
           static_cast<std::uint32_t>(target.page[offset + 1]) << 8;
}

std::uint32_t& ShownCell(Shown& shown, int row, int column) {
    return shown
        .cells[static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1)];
}

} // namespace

void SetBlank(Shown& shown) {
    shown.cells.fill(kBlankCell);
}

TerminalSettings SettingsFromEnvironment() {
    const char* term = std::getenv("TERM");
    const char* noColour = std::getenv("NO_COLOR");
    // An empty TERM counts as unset; the null test must come before the pointer is read.
    bool dumb = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
    return {!dumb, noColour != nullptr && *noColour != '\0'};
}

std::string Sgr(std::uint8_t attribute, bool monochrome) {
    if (attribute == 0x07) {
        return "\x1b[0m";
    }
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    bool blink = (attribute & 0x80) != 0;
    // The leading 0 resets first, so bold, reverse or blink from the previous attribute cannot
    // linger.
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
        // For 1Eh, foreground 14 gives 90 + 3 and background 1 gives 40 + 4, so the sequence ends
        // as 0;93;44m.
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
}

void AppendScroll(std::string& out, Shown& shown, const Target& target) {
    if (shown.attribute != 0x07) {
        out += "\x1b[0m"; // the new row comes in the terminal's own colours
        shown.attribute = 0x07;
    }
    if (target.terminalRows <= target.pageRows) {
        // The terminal's last row is the page's: a line feed there scrolls
        // the whole terminal, and the top row goes to its scroll-back.
        AppendCursorTo(out, target.terminalRows, 1);
        out += '\n';
    } else {
        // Terminal rows remain below the page here, so a scroll region confines the line feed to
        // the page; the final sequence restores the full region.
        out += "\x1b[1;";
        AppendNumber(out, target.pageRows);
        out += 'r';
        AppendCursorTo(out, target.pageRows, 1);
        out += "\n\x1b[r";
    }
    // Zero matches no real position, so the next AppendDifference addresses the cursor explicitly;
    // resetting the region moves it.
    shown.cursorColumn = 0;
    shown.cursorRow = 0;
    auto rowLength = static_cast<std::ptrdiff_t>(kColumns);
    auto begin = shown.cells.begin();
    auto pageEnd = begin + rowLength * target.pageRows;
    // Rows hidden above the terminal shift too, since the record is indexed by page row.
    std::move(begin + rowLength, pageEnd, begin);
    std::fill(pageEnd - rowLength, pageEnd, kBlankCell);
}

void AppendDifference(std::string& out, Shown& shown, const Target& target) {
    int offset = RowOffset(target);
    int columns = std::min(kColumns, target.terminalColumns);
    for (int row = offset + 1; row <= target.pageRows; ++row) {
        int first = 0;
        int last = 0;
        for (int column = 1; column <= columns; ++column) {
            // One span per row is sent, unchanged cells inside it included: changes at columns 3
            // and 7 rewrite 3 to 7 without a second cursor move.
            if (PageCell(target, row, column) != ShownCell(shown, row, column)) {
                first = first == 0 ? column : first;
                last = column;
            }
        }
        if (first == 0) {
            continue;
        }
        if (shown.cursorRow != row - offset || shown.cursorColumn != first) {
            AppendCursorTo(out, row - offset, first);
        }
        for (int column = first; column <= last; ++column) {
            std::uint32_t cell = PageCell(target, row, column);
            auto attribute = static_cast<std::uint8_t>(cell >> 8);
            // An unknown state of -1 equals no byte value, so it forces a sequence.
            if (shown.attribute != attribute) {
                out += Sgr(attribute, target.monochrome);
                shown.attribute = attribute;
            }
            dos::AppendUtf8(out, dos::Cp437Glyph(static_cast<std::uint8_t>(cell & 0xFF)));
            ShownCell(shown, row, column) = cell;
        }
        // After the last column the terminal may be waiting to wrap.
        shown.cursorRow = last < columns ? row - offset : 0;
        shown.cursorColumn = last + 1;
    }
    if (shown.attribute != 0x07) {
        out += "\x1b[0m";
        shown.attribute = 0x07;
    }
    // Zero or less means the cursor's row is scrolled off the top, and the terminal's cursor is
    // not moved to it.
    int cursorRow = target.cursorRow - offset;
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

std::string PlainText(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        dos::AppendUtf8(out, dos::Cp437Glyph(static_cast<std::uint8_t>(c)));
    }
    return out;
}

} // namespace pc::render
