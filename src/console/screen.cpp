// Screen state, the palette and the writers every line of the program goes
// through. The console's colours are the text attribute of the teletype
// console: foreground in the low bits, background in bits 4 to 6.
#include "console/screen.h"

#include "console/colours.h"
#include "console/direct_video.h"
#include "pc/pc.h"

namespace {

// Per element: monochrome foreground and background, colour foreground and
// background. The board's other programs share these numbers; elements that
// this program does not use keep theirs.
constexpr std::array<PaletteElement, 32> kBoardPalette = {{
    {0, 7, 15, 4},  // 1
    {15, 7, 14, 4}, // 2
    {15, 0, 15, 0}, // 3
    {7, 0, 2, 1},   // 4
    {15, 7, 5, 1},  // 5
    {0, 7, 0, 7},   // 6  echo of the accepted key in a box
    {0, 7, 15, 1},  // 7
    {7, 0, 7, 0},   // 8
    {7, 0, 9, 0},   // 9
    {0, 7, 15, 2},  // 10
    {7, 0, 10, 0},  // 11
    {15, 0, 11, 0}, // 12 prompt line of a box
    {7, 0, 2, 0},   // 13
    {0, 7, 14, 4},  // 14 title line of a box, first line of the fatal report
    {15, 0, 15, 0}, // 15 message line of a box, detail line of the fatal report
    {7, 0, 12, 0},  // 16 frame of a box
    {15, 0, 1, 3},  // 17
    {7, 0, 0, 3},   // 18
    {7, 0, 10, 3},  // 19
    {0, 7, 15, 1},  // 20
    {15, 0, 13, 0}, // 21
    {0, 7, 0, 0},   // 22
    {15, 0, 15, 0}, // 23
    {0, 0, 0, 9},   // 24
    {0, 7, 15, 2},  // 25
    {15, 7, 1, 2},  // 26
    {7, 0, 7, 0},   // 27
    {0, 7, 15, 2},  // 28
    {15, 0, 13, 0}, // 29
    {15, 7, 14, 2}, // 30
    {0, 0, 6, 1},   // 31
    {15, 0, 14, 3}, // 32
}};

constexpr ScreenState StateAtStart() {
    ScreenState state;
    state.Palette = kBoardPalette;
    state.ColourMap = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return state;
}

constexpr int kScreenColumns = 80;
constexpr std::uint16_t kMonoSegment = 0xB000;

// The console keeps the blink bit and four colour bits of a foreground, and
// three bits of a background.
void SetConsoleForeground(std::int16_t colour) {
    auto attribute = static_cast<std::uint8_t>((pc::Attribute() & 0x70) | (colour & 0x8F));
    pc::SetAttribute(attribute);
}

void SetConsoleBackground(std::int16_t colour) {
    auto attribute = static_cast<std::uint8_t>((pc::Attribute() & 0x8F) | ((colour & 0x07) << 4));
    pc::SetAttribute(attribute);
}

void NewLine() {
    pc::WriteText("\r\n");
}

// Writes the text at the cursor; a text that starts a row is centred when
// centring is on.
void PlaceText(const CountedString<80>& text) {
    if (screenState.centredOutput && pc::WhereX() == 1) {
        pc::GotoXY((kScreenColumns - static_cast<int>(text.size())) / 2 + 1, pc::WhereY());
    }
    pc::WriteText(text.view());
}

} // namespace

ScreenState screenState = StateAtStart();

void SetColourMode(bool colour) {
    screenState.ColourMode = colour;
}

void SetStartupAttribute(std::uint16_t attribute) {
    screenState.startupAttribute = attribute;
}

void ResetScreenState() {
    screenState = StateAtStart();
}

ColourPair ElementColour(int element) {
    screenState.currentElement = static_cast<std::int16_t>(element);
    const PaletteElement& entry = screenState.Palette[static_cast<std::size_t>(element - 1)];
    if (screenState.ColourMode) {
        return {entry.colourForeground, entry.colourBackground};
    }
    return {entry.monoForeground, entry.monoBackground};
}

void SetMonochrome() {
    screenState.ColourMode = false;
    screenState.ColourMap[kBlack] = kBlack;
    for (std::size_t i = kBlue; i <= kLightMagenta; ++i) {
        screenState.ColourMap[i] = kLightGrey;
    }
    screenState.ColourMap[kYellow] = kWhite;
    screenState.ColourMap[kWhite] = kWhite;
}

void SetForeground(std::int16_t colour) {
    if (screenState.ColourMode) {
        SetConsoleForeground(colour);
    } else if (colour >= 0 && colour <= 15) {
        SetConsoleForeground(screenState.ColourMap[static_cast<std::size_t>(colour)]);
    } else {
        SetConsoleForeground(7);
    }
}

void SetColourPair(std::int16_t foreground, std::int16_t background) {
    if (!screenState.ColourMode) {
        // A monochrome screen shows four attributes: light grey or white on
        // black, black or white on light grey.
        bool bright = foreground == 14 || foreground == 15;
        if (background >= 2 && background <= 7) {
            foreground = 0;
            background = 7;
        } else {
            foreground = 7;
            background = 0;
        }
        // Yellow and white stay bright, on either background.
        if (bright) {
            foreground = 15;
        }
    }
    SetConsoleForeground(foreground);
    SetConsoleBackground(background);
}

void SetCentred(bool flag) {
    screenState.centredOutput = flag;
}

void WriteColoured(std::int16_t colour, const CountedString<80>& text) {
    SetForeground(colour);
    PlaceText(text);
}

void WriteLineColoured(std::int16_t colour, const CountedString<80>& text) {
    WriteColoured(colour, text);
    EndLine();
}

void WriteLineOfGlyphs(std::int16_t colour, const CountedString<80>& text) {
    WriteOfGlyphs(colour, text);
    EndLine();
}

void WriteOfGlyphs(std::int16_t colour, const CountedString<80>& text) {
    SetForeground(colour);
    pc::WriteGlyphs(text.view());
}

void WriteColouredPair(std::int16_t foreground, std::int16_t background,
                       const CountedString<80>& text) {
    SetColourPair(foreground, background);
    PlaceText(text);
    SetColourPair(foreground, 0);
}

void WriteLineColouredPair(std::int16_t foreground, std::int16_t background,
                           const CountedString<80>& text) {
    WriteColouredPair(foreground, background, text);
    EndLine();
}

namespace {

// The row cleared in the background colour from the cursor on, then the text.
void WriteBar(std::int16_t foreground, std::int16_t background, const CountedString<80>& text) {
    SetColourPair(foreground, background);
    pc::ClrEol();
    PlaceText(text);
    SetColourPair(foreground, 0);
}

} // namespace

void WriteTitleLine(std::int16_t foreground, std::int16_t background,
                    const CountedString<80>& text) {
    WriteBar(foreground, background, text);
    EndLine();
}

void EndLine() {
    if (pc::WhereX() > 1) {
        NewLine();
    } else if (pc::ScreenIsPlainText()) {
        // Mended: a text that ended in column 80 has wrapped the cursor to
        // column 1, and as plain text the next line would be joined to it.
        // A carriage return there changes nothing on the screen, but ends
        // the line.
        pc::WriteText("\r");
    }
}

void BlankLine() {
    EndLine();
    NewLine();
}

void TwoBlankLines() {
    BlankLine();
    BlankLine();
}

void ClearScreen() {
    pc::SetAttribute(static_cast<std::uint8_t>(screenState.startupAttribute & 0xFF));
    pc::ClrScr();
    pc::GotoXY(1, 1);
}

void RequestFrame(std::int16_t foreground, std::int16_t background) {
    screenState.frameForeground = foreground;
    screenState.frameBackground = background;
}

void PrepareScreen(std::uint8_t height) {
    ClearScreen();
    int rows = ScreenRows();
    int blockRows = height == 0 ? rows : height;
    // A block taller than the screen starts in the top row.
    if (blockRows > rows) {
        blockRows = rows;
    }
    int row = pc::WhereY();
    pc::GotoXY(1, row + (rows - (row - 1) - blockRows) / 2);
    screenState.centredOutput = true;
    if (screenState.frameForeground != -1) {
        DrawFrame(1, 1, kScreenColumns, static_cast<std::int16_t>(rows),
                  static_cast<std::uint8_t>(screenState.frameForeground & 0xFF),
                  static_cast<std::uint8_t>(screenState.frameBackground & 0xFF), 1);
        screenState.frameForeground = -1;
    }
}

std::uint8_t ScreenRows() {
    return RowsForBiosByte(pc::PeekByte(0x40, 0x84));
}

// EGA and VGA keep the rows minus one in the BIOS data area; 28-row modes and
// whatever older adapters leave there count as 25 rows.
std::uint8_t RowsForBiosByte(std::uint8_t rowByte) {
    int rows = rowByte + 1;
    if (rows == 43 || rows == 50) {
        return static_cast<std::uint8_t>(rows);
    }
    return 25;
}

bool SetCursorVisible(bool flag) {
    bool previous = screenState.cursorVisible;
    std::uint8_t start = 14;
    std::uint8_t end = 0;
    if (flag) {
        bool monochromeAdapter = videoState.videoSegment == kMonoSegment;
        start = monochromeAdapter ? 12 : 6;
        end = monochromeAdapter ? 13 : 7;
    }
    pc::Registers regs;
    regs.ax = 0x0100;
    regs.cx = static_cast<std::uint16_t>((start << 8) | end);
    pc::VideoService(regs);
    screenState.cursorVisible = flag;
    return previous;
}
