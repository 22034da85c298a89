// Text page 0 in the PC's layout, the BIOS values and video service, the
// display status port, the teletype's writes into the page (the cursor,
// wrapping and scrolling, and the lines of plain text), and the page shown on
// the terminal. The teletype console's operations, which honour the break
// key before they write, are teletype.cpp's.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "dos/write_all.h"
#include "pc/console_internal.h"
#include "pc/pc.h"

namespace pc {
namespace {

constexpr std::size_t kRowBytes = kColumns * 2;
constexpr std::size_t kPageBytes = kRowBytes * kMaxRows;

struct Video {
    std::array<std::uint8_t, kPageBytes> page{};
    std::uint8_t rowByte = 24; // BIOS 0040:0084, rows minus one
    std::uint8_t mode = 3;
    int column = 1;
    int row = 1;
    std::uint8_t attribute = 0x07;
    std::uint8_t cursorStart = 6;
    std::uint8_t cursorEnd = 7;
    bool statusToggle = false;
};

// The line of plain text being written when standard output is no terminal:
// the screen row at the cursor, and the rows before it that the cursor's wrap
// joined to it. What went out already (before a wait for a key) is not sent
// again.
// Chosen: each line the program writes is one plain line of text, also one
// that wraps past column 80 on the screen.
struct PlainRow {
    bool open = false;
    std::string text; // CP437; text[base] is column 1 of the cursor's row
    std::size_t base = 0;
    std::size_t sent = 0;     // characters written out so far
    bool wrapPending = false; // the cursor wrapped after column 80 and nothing followed yet
};

Video video;
PlainRow plain;

int Rows() {
    return video.rowByte + 1;
}

std::size_t CellOffset(int column, int row) {
    return static_cast<std::size_t>(row - 1) * kRowBytes + static_cast<std::size_t>(column - 1) * 2;
}

void FillCells(std::size_t from, std::size_t to, std::uint8_t attribute) {
    for (std::size_t offset = from; offset < to; offset += 2) {
        video.page[offset] = ' ';
        video.page[offset + 1] = attribute;
    }
}

bool PlainText() {
    return internal::Output() == internal::OutputKind::plainText;
}

// The length of the row's text without its trailing blanks.
std::size_t PlainLength() {
    std::size_t length = plain.text.size();
    while (length > 0 && (plain.text[length - 1] == ' ' || plain.text[length - 1] == '\0')) {
        --length;
    }
    return length;
}

// Sends what the row holds beyond what went out already, and a line end.
void SendPlainRow(bool lineEnd) {
    std::size_t length = PlainLength();
    std::string_view rest;
    if (length > plain.sent) {
        rest = std::string_view(plain.text).substr(plain.sent, length - plain.sent);
        plain.sent = length;
    }
    if (!rest.empty() || lineEnd) {
        internal::AddPlainText(rest, lineEnd);
    }
}

void OpenPlainRow() {
    if (!plain.open) {
        plain = PlainRow{};
        plain.open = true;
    }
    if (plain.wrapPending) {
        // The text goes on past column 80: the same line goes on.
        plain.wrapPending = false;
        plain.base += kColumns;
    }
    if (plain.text.size() < plain.base + kColumns) {
        plain.text.resize(plain.base + kColumns, ' ');
    }
}

// Anything but more text after a wrap: the wrapped row was a row of its own.
void SettleWrap() {
    if (plain.wrapPending) {
        internal::EndPlainLine();
    }
}

// A line feed in plain text ends the row as a line, also an empty one.
void LineFeedPlain() {
    if (!PlainText()) {
        return;
    }
    SettleWrap();
    OpenPlainRow();
    internal::EndPlainLine();
}

void ScrollUp() {
    std::size_t screenBytes = static_cast<std::size_t>(Rows()) * kRowBytes;
    std::copy(video.page.begin() + kRowBytes, video.page.begin() + static_cast<long>(screenBytes),
              video.page.begin());
    FillCells(screenBytes - kRowBytes, screenBytes, video.attribute);
    internal::NoteScroll();
}

void ScreenLineFeed() {
    if (video.row < Rows()) {
        ++video.row;
    } else {
        ScrollUp();
    }
}

// Stores the byte's glyph at the cursor and advances it.
void PutGlyph(std::uint8_t c) {
    std::size_t offset = CellOffset(video.column, video.row);
    video.page[offset] = c;
    video.page[offset + 1] = video.attribute;
    if (PlainText()) {
        OpenPlainRow();
        plain.text[plain.base + static_cast<std::size_t>(video.column - 1)] = static_cast<char>(c);
    }
    if (++video.column > kColumns) {
        video.column = 1;
        ScreenLineFeed();
        plain.wrapPending = plain.open;
    }
}

void PutChar(std::uint8_t c) {
    switch (c) {
    case 7:
        internal::NoteBell();
        return;
    case 8:
        SettleWrap();
        if (video.column > 1) {
            --video.column;
        }
        return;
    case 10:
        LineFeedPlain();
        ScreenLineFeed();
        return;
    case 13:
        SettleWrap();
        video.column = 1;
        return;
    default:
        PutGlyph(c);
        return;
    }
}

bool CursorHidden() {
    // The BIOS hides the cursor for bit 5 of the start line, and a VGA shows
    // none when the start line lies below the end line (14, 0 is the usual).
    return (video.cursorStart & 0x20) != 0 || (video.cursorStart & 0x1F) > (video.cursorEnd & 0x1F);
}

} // namespace

// ---- shared with the rest of the console ------------------------------------------

internal::PageView internal::Page() {
    return {video.page.data(), Rows(), video.column, video.row, CursorHidden()};
}
int internal::CursorColumn() {
    return video.column;
}

void internal::ResetVideo(int rows, std::uint8_t videoMode, int column, int row) {
    rows = std::clamp(rows, 25, kMaxRows);
    FillCells(0, kPageBytes, 0x07);
    video.rowByte = static_cast<std::uint8_t>(rows - 1);
    video.mode = videoMode;
    video.column = std::clamp(column, 1, kColumns);
    video.row = std::clamp(row, 1, rows);
    video.attribute = 0x07;
    video.cursorStart = 6;
    video.cursorEnd = 7;
    plain = PlainRow{};
}

void internal::PutText(std::string_view cp437) {
    for (char c : cp437) {
        PutChar(static_cast<std::uint8_t>(c));
    }
}

void internal::PutGlyphs(std::string_view cp437) {
    for (char c : cp437) {
        PutGlyph(static_cast<std::uint8_t>(c));
    }
}

void internal::ClearPage() {
    EndPlainLine();
    FillCells(0, static_cast<std::size_t>(Rows()) * kRowBytes, video.attribute);
    video.column = 1;
    video.row = 1;
    NoteClear();
}

void internal::ClearToRowEnd() {
    FillCells(CellOffset(video.column, video.row), CellOffset(1, video.row) + kRowBytes,
              video.attribute);
    SettleWrap();
    if (plain.open) {
        auto from = static_cast<std::ptrdiff_t>(plain.base) + video.column - 1;
        std::fill(plain.text.begin() + from, plain.text.end(), ' ');
    }
}

void internal::MoveCursor(int column, int row) {
    // As the run-time's GotoXY: a place off the screen leaves the cursor alone.
    if (column >= 1 && column <= kColumns && row >= 1 && row <= Rows()) {
        SettleWrap();
        if (row != video.row) {
            EndPlainLine();
        }
        video.column = column;
        video.row = row;
    }
}

void internal::EndPlainLine() {
    if (!plain.open) {
        return;
    }
    if (PlainText()) {
        SendPlainRow(true);
    }
    plain = PlainRow{};
}

void internal::ShowWaitingRow() {
    if (plain.open && PlainText()) {
        SendPlainRow(false);
    }
}

void internal::ShowScreen() {
    ShowPage(Page());
}

// ---- memory, ports, interrupts ------------------------------------------------------

std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) {
    if (segment == 0x40 && offset == 0x84) {
        return video.rowByte;
    }
    if (segment == 0x40 && offset == 0x49) {
        return video.mode;
    }
    return 0;
}

std::uint8_t* VideoMemory(std::uint16_t /*segment*/) {
    return video.page.data();
}
std::size_t VideoMemorySize() {
    return kPageBytes;
}

std::uint8_t PortIn(std::uint16_t port) {
    if (port == 0x3DA) {
        // Retrace and display alternate, so every wait for either ends.
        video.statusToggle = !video.statusToggle;
        return video.statusToggle ? 0x09 : 0x00;
    }
    return 0xFF;
}

void DisableInterrupts() {}
void EnableInterrupts() {}

void VideoService(Registers& regs) {
    auto ah = static_cast<std::uint8_t>(regs.ax >> 8);
    switch (ah) {
    case 0x01:
        video.cursorStart = static_cast<std::uint8_t>(regs.cx >> 8);
        video.cursorEnd = static_cast<std::uint8_t>(regs.cx & 0xFF);
        return;
    case 0x03: // cursor place and shape
        regs.cx = static_cast<std::uint16_t>(video.cursorStart << 8 | video.cursorEnd);
        regs.dx = static_cast<std::uint16_t>((video.row - 1) << 8 | (video.column - 1));
        return;
    case 0x0F:
        regs.ax = static_cast<std::uint16_t>(kColumns << 8 | video.mode);
        regs.bx &= 0x00FF; // page 0
        return;
    case 0x12: // EGA and VGA services
        if ((regs.bx & 0xFF) == 0x10) {
            regs.bx = 0x0003; // colour, 256 KiB
            regs.cx = 0x0009; // switch settings of a VGA
        } else {
            regs.ax = static_cast<std::uint16_t>((regs.ax & 0xFF00) | 0x12);
        }
        return;
    case 0x1C: // save and restore video state: a VGA answers 1Ch
        regs.ax = static_cast<std::uint16_t>((regs.ax & 0xFF00) | 0x1C);
        regs.bx = 3;
        return;
    default:
        return;
    }
}

// ---- the teletype console --------------------------------------------------------------

void SetAttribute(std::uint8_t attribute) {
    video.attribute = attribute;
}
std::uint8_t Attribute() {
    return video.attribute;
}

int WhereX() {
    return video.column;
}
int WhereY() {
    return video.row;
}

// After what standard output has pending, so that the two keep their order
// when they go to the same file.
void WriteErrorLine(std::string_view cp437) {
    internal::ShowScreen();
    dos::WriteStandardErrorLine(cp437);
}

} // namespace pc
