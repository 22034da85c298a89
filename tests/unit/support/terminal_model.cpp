/*
 * Turns a stream of output bytes into screen contents. Feed cuts the stream into escape sequences,
 * control characters and UTF-8 glyphs and hands them to Act, Control and Print, which share the
 * cursor, the pen and the scrolling region. A piece cut off at the end of one Feed is kept in
 * pending_ and put in front of the next. A glyph in the last column only sets pendingWrap; the
 * move to the next row waits for another glyph, and CursorTo cancels it.
 */
#include "support/terminal_model.h"

#include <algorithm>
#include <cstddef>

namespace {

// Parameter i, or fallback when it is missing or 0.
int ParameterOr(const std::vector<int>& values, std::size_t i, int fallback) {
    return i < values.size() && values[i] != 0 ? values[i] : fallback;
}

// How long the sequence that starts at bytes is, once it is whole; 0 while
// it is cut short.
std::size_t SequenceLength(std::string_view bytes) {
    if (bytes.size() < 2) {
        return 0;
    }
    if (bytes[1] == '[') { // CSI: parameters and intermediates, then a final byte
        // Starts after the '[', which is itself in the range of final bytes and would end the
        // sequence at once. For "ESC [ 3 1 m" the final byte is at index 4, so the length is 5.
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) {
                return i + 1;
            }
        }
        return 0;
    }
    if (bytes[1] == ']') { // OSC: up to BEL or ESC backslash
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            if (bytes[i] == '\a') {
                return i + 1;
            }
            // An ESC as the last byte may be half of the terminator, so the sequence still counts
            // as cut short.
            if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '\\') {
                return i + 2;
            }
        }
        return 0;
    }
    return 2;
}

} // namespace

TerminalModel::TerminalModel(int terminalRows, int terminalColumns)
    : rows(terminalRows), columns(terminalColumns), scrollBottom(terminalRows) {
    screen.cells.assign(static_cast<std::size_t>(rows),
                        std::vector<ScreenCell>(static_cast<std::size_t>(columns)));
}

void TerminalModel::Put(int column, int row, std::string_view text) {
    auto& line = screen.cells.at(static_cast<std::size_t>(row - 1));
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each byte fills one cell, so the text has to be ASCII. Text that runs past the right
        // edge makes at() throw rather than wrap.
        line.at(static_cast<std::size_t>(column - 1) + i).glyph = std::string(1, text[i]);
    }
}

void TerminalModel::Feed(std::string_view bytes) {
    written = 0;
    // The views below point into this string, so it has to live as long as the loop.
    std::string all = pending_ + std::string(bytes);
    pending_.clear();
    std::string_view rest = all;
    while (!rest.empty()) {
        auto lead = static_cast<unsigned char>(rest[0]);
        std::size_t length = 1;
        if (lead == 0x1b) {
            length = SequenceLength(rest);
            if (length == 0) {
                pending_ = std::string(rest);
                return;
            }
            Act(rest.substr(0, length));
        } else if (lead < 0x20 || lead == 0x7F) {
            Control(rest[0]);
        } else {
            length = Utf8Length(lead);
            // A glyph split between two writes waits here: of the three bytes of a box-drawing
            // character, the first two are held until the third comes.
            if (length > rest.size()) {
                pending_ = std::string(rest);
                return;
            }
            Print(rest.substr(0, length));
        }
        rest.remove_prefix(length);
    }
}

void TerminalModel::Control(char c) {
    switch (c) {
    case '\a':
        ++bells;
        break;
    case '\b':
        cursorColumn = std::max(1, cursorColumn - 1);
        pendingWrap = false;
        break;
    case '\t':
        // Tab stops are at columns 1, 9, 17 and so on: column 9 gives 8 / 8 * 8 + 9 = 17. On 80
        // columns, column 75 gives 81, which is held to 80.
        cursorColumn = std::min(columns, (cursorColumn - 1) / 8 * 8 + 9);
        break;
    case '\n':
    case '\v':
    case '\f':
        LineFeed();
        break;
    case '\r':
        cursorColumn = 1;
        pendingWrap = false;
        break;
    default:
        unknown.push_back(std::string(1, c));
    }
}

void TerminalModel::Print(std::string_view glyph) {
    // Carries out the wrap put off by the last glyph. On 80 columns the 80th glyph leaves the
    // cursor at column 80, and the 81st goes to column 1 of the next row, scrolling if need be.
    if (pendingWrap) {
        pendingWrap = false;
        cursorColumn = 1;
        LineFeed();
    }
    ScreenCell cell = pen;
    cell.glyph = std::string(glyph);
    screen.cells[static_cast<std::size_t>(cursorRow - 1)]
                [static_cast<std::size_t>(cursorColumn - 1)] = cell;
    ++written;
    if (cursorColumn == columns) {
        pendingWrap = true;
    } else {
        ++cursorColumn;
    }
}

void TerminalModel::LineFeed() {
    pendingWrap = false;
    // Only the region's bottom row scrolls. A cursor below the region moves down until the last
    // row and then stays there. The column is kept, so a new line needs a carriage return as well.
    if (cursorRow == scrollBottom) {
        ScrollUp();
    } else if (cursorRow < rows) {
        ++cursorRow;
    }
}

// The scrolling region moves up a row; a new row comes in at its bottom,
// blank in the pen's background. Only what leaves the whole screen goes to
// the scroll-back.
void TerminalModel::ScrollUp() {
    if (scrollTop == 1 && scrollBottom == rows) {
        ++linesScrolledOff;
        scrollBack.push_back(screen.Text(1));
    }
    auto top = screen.cells.begin() + (scrollTop - 1);
    auto bottom = screen.cells.begin() + scrollBottom;
    // Rows 2, 3, 4 of a region become 3, 4, 2, and the old top row, now last, is blanked below.
    // The scroll-back's copy of row 1 has to be taken before this.
    std::rotate(top, top + 1, bottom);
    ScreenCell blank;
    blank.background = pen.background;
    std::fill(screen.cells[static_cast<std::size_t>(scrollBottom - 1)].begin(),
              screen.cells[static_cast<std::size_t>(scrollBottom - 1)].end(), blank);
}

// Both columns are included, and a range whose start is past its end clears nothing. The cursor
// and pendingWrap stay as they are.
void TerminalModel::Erase(int row, int fromColumn, int toColumn) {
    ScreenCell blank;
    blank.background = pen.background;
    auto& line = screen.cells[static_cast<std::size_t>(row - 1)];
    for (int column = fromColumn; column <= toColumn; ++column) {
        line[static_cast<std::size_t>(column - 1)] = blank;
    }
}

// Holds the cursor on the screen, which Print and Erase rely on for their indexes. Moving up 10
// from row 3 asks for row -7 and gives row 1.
void TerminalModel::CursorTo(int row, int column) {
    cursorRow = std::clamp(row, 1, rows);
    cursorColumn = std::clamp(column, 1, columns);
    pendingWrap = false;
}

void TerminalModel::Act(std::string_view sequence) {
    // An OSC string comes through here too and ends in the default case, so it is kept in unknown.
    if (sequence[1] != '[') {
        switch (sequence[1]) {
        case '7':
            savedColumn_ = cursorColumn;
            savedRow_ = cursorRow;
            return;
        case '8':
            CursorTo(savedRow_, savedColumn_);
            return;
        case 'M': // reverse index
            if (cursorRow > 1) {
                --cursorRow;
            }
            return;
        default:
            unknown.push_back(std::string(sequence));
            return;
        }
    }
    const char final = sequence.back();
    // Drops "ESC [" and the final byte: a sequence of 5 bytes such as "ESC [ 3 1 m" leaves "31".
    std::string_view body = sequence.substr(2, sequence.size() - 3);
    if (!body.empty() && body[0] == '?') {
        if (final == 'h' || final == 'l') {
            for (int mode : SequenceParameters(body.substr(1))) {
                // Mode 25 is the cursor's visibility and is kept in cursorHidden alone, not in
                // privateModes.
                if (mode == 25) {
                    cursorHidden = final == 'l';
                } else if (final == 'h') {
                    privateModes.insert(mode);
                } else {
                    privateModes.erase(mode);
                }
            }
            return;
        }
        unknown.push_back(std::string(sequence));
        return;
    }
    const std::vector<int> p = SequenceParameters(body);
    switch (final) {
    case 'H':
    case 'f':
        CursorTo(ParameterOr(p, 0, 1), ParameterOr(p, 1, 1));
        return;
    case 'A':
        CursorTo(cursorRow - ParameterOr(p, 0, 1), cursorColumn);
        return;
    case 'B':
        CursorTo(cursorRow + ParameterOr(p, 0, 1), cursorColumn);
        return;
    case 'C':
        CursorTo(cursorRow, cursorColumn + ParameterOr(p, 0, 1));
        return;
    case 'D':
        CursorTo(cursorRow, cursorColumn - ParameterOr(p, 0, 1));
        return;
    case 'E':
        CursorTo(cursorRow + ParameterOr(p, 0, 1), 1);
        return;
    case 'F':
        CursorTo(cursorRow - ParameterOr(p, 0, 1), 1);
        return;
    case 'G':
        CursorTo(cursorRow, ParameterOr(p, 0, 1));
        return;
    case 'd':
        CursorTo(ParameterOr(p, 0, 1), cursorColumn);
        return;
    case 'J':
        // 0 clears from the cursor to the end of the screen and 1 from the start up to the cursor,
        // both with the cursor's own cell; other values clear every row.
        if (p[0] == 0 || p[0] == 1) {
            bool after = p[0] == 0;
            Erase(cursorRow, after ? cursorColumn : 1, after ? columns : cursorColumn);
            for (int row = after ? cursorRow + 1 : 1; row <= (after ? rows : cursorRow - 1);
                 ++row) {
                Erase(row, 1, columns);
            }
        } else {
            for (int row = 1; row <= rows; ++row) {
                Erase(row, 1, columns);
            }
        }
        return;
    case 'K':
        // With the cursor at column 10 of 80, 0 clears 10 to 80, 1 clears 1 to 10, and 2 clears
        // the whole row.
        Erase(cursorRow, p[0] == 0 ? cursorColumn : 1, p[0] == 1 ? cursorColumn : columns);
        return;
    case 'X':
        // At column 78 of 80 a count of 5 reaches 82, which is cut to 80, so three cells are
        // cleared.
        Erase(cursorRow, cursorColumn, std::min(columns, cursorColumn + ParameterOr(p, 0, 1) - 1));
        return;
    case 'r':
        scrollTop = ParameterOr(p, 0, 1);
        scrollBottom = std::min(rows, ParameterOr(p, 1, rows));
        // A region needs at least two rows; otherwise the whole screen becomes the region. The
        // cursor goes to the top left in both cases.
        if (scrollTop >= scrollBottom) {
            scrollTop = 1;
            scrollBottom = rows;
        }
        CursorTo(1, 1);
        return;
    case 'm':
        ApplySgr(body, pen);
        return;
    default:
        unknown.push_back(std::string(sequence));
    }
}
