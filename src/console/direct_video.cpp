// Characters stored straight into text video memory, and frames.
//
// The video page is found once at start-up: segment B000h in the monochrome
// text mode 7, B800h otherwise. On a plain colour adapter (neither mode 7 nor
// EGA class) every store waits for a horizontal retrace, or the picture
// shows snow.
#include "console/direct_video.h"

#include <cstddef>

#include "pc/pc.h"

VideoState videoState;

namespace {

constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint16_t kStatusPort = 0x3DA;
constexpr std::uint8_t kHorizontalRetrace = 0x01;
constexpr std::uint8_t kVerticalRetrace = 0x08;
constexpr std::size_t kCellBytes = 2;

struct FrameCharacters {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

FrameCharacters FrameStyleCharacters(std::int16_t style) {
    switch (style) {
    case 0:
        return {32, 32, 32, 32, 32, 32};
    case 1:
        return {218, 191, 192, 217, 196, 179};
    case 2:
        return {201, 187, 200, 188, 205, 186};
    case 3:
        return {214, 183, 211, 189, 196, 186};
    case 4:
        return {213, 184, 212, 190, 205, 179};
    default: {
        // Any other style draws the whole border in the character of its low byte.
        auto character = static_cast<std::uint8_t>(style & 0xFF);
        return {character, character, character, character, character, character};
    }
    }
}

// Waits until a store cannot disturb the picture: a vertical retrace, or the
// start of the next horizontal retrace (one already under way is let pass).
void WaitForRetrace() {
    std::uint8_t status = pc::PortIn(kStatusPort);
    while ((status & kVerticalRetrace) == 0 && (status & kHorizontalRetrace) != 0) {
        status = pc::PortIn(kStatusPort);
    }
    if ((status & kVerticalRetrace) != 0) {
        return;
    }
    while ((pc::PortIn(kStatusPort) & kHorizontalRetrace) == 0) {
    }
}

// The low 8 bits of a frame coordinate, as the cell writer takes them.
std::uint8_t Low8(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

void WriteCells(std::uint8_t column, std::uint8_t row, std::uint8_t attribute,
                const CountedString<255>& text) {
    std::uint8_t* video = pc::VideoMemory(videoState.videoSegment);
    std::size_t end = pc::VideoMemorySize();
    // Column and row 0 are never passed; as 16-bit offsets they wrap past the page
    // and are clipped with everything else that lies beyond it.
    std::size_t offset = CellOffset(column, row);
    for (std::size_t i = 0; i < text.size(); ++i, offset += kCellBytes) {
        // A text that runs past the last cell of the page goes no further.
        if (offset + kCellBytes > end) {
            return;
        }
        if (videoState.snowCheck) {
            pc::DisableInterrupts();
            WaitForRetrace();
            video[offset] = text.chars[i];
            video[offset + 1] = attribute;
            pc::EnableInterrupts();
        } else {
            video[offset] = text.chars[i];
            video[offset + 1] = attribute;
        }
    }
}

void WriteCell(std::int32_t column, std::int32_t row, std::uint8_t attribute,
               std::uint8_t character) {
    WriteCells(Low8(column), Low8(row), attribute, CharText(character));
}

void DetectVideo() {
    if (CurrentVideoMode() == 7) {
        videoState.videoSegment = kMonoSegment;
        videoState.snowCheck = false;
    } else {
        videoState.videoSegment = kColourSegment;
        videoState.snowCheck = !HasEnhancedAdapter();
    }
}

} // namespace

void StartDirectVideo() {
    DetectVideo();
}

std::uint8_t CurrentVideoMode() {
    pc::Registers regs;
    regs.ax = 0x0F00;
    pc::VideoService(regs);
    return static_cast<std::uint8_t>(regs.ax & 0xFF);
}

bool HasEnhancedAdapter() {
    pc::Registers regs;
    regs.ax = 0x1C00; // size of the video state buffer: VGA
    regs.cx = 0x0007;
    pc::VideoService(regs);
    if ((regs.ax & 0xFF) == 0x1C) {
        return true;
    }
    regs = pc::Registers{};
    regs.ax = 0x1200; // enable video addressing: VGA and MCGA
    regs.bx = 0x0032;
    pc::VideoService(regs);
    if ((regs.ax & 0xFF) == 0x12) {
        return true;
    }
    regs = pc::Registers{};
    regs.ax = 0x1200; // EGA information: CX is left alone without an EGA
    regs.bx = 0x0010;
    regs.cx = 0xFFFF;
    pc::VideoService(regs);
    return regs.cx != 0xFFFF;
}

std::uint8_t TextAttribute(std::uint8_t foreground, std::uint8_t background) {
    return static_cast<std::uint8_t>(((background << 4) | foreground) & 0xFF);
}

std::uint16_t CellOffset(std::uint8_t column, std::uint8_t row) {
    return static_cast<std::uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

CountedString<255> EdgeText(std::uint8_t count, std::uint8_t character) {
    std::uint8_t copies = (count >= 1 && count <= 80) ? count : 1;
    CountedString<255> text;
    for (std::uint8_t i = 0; i < copies; ++i) {
        text.chars[i] = character;
    }
    text.length = copies;
    return text;
}

void WriteAt(std::uint8_t column, std::uint8_t row, std::uint8_t foreground,
             std::uint8_t background, const CountedString<255>& text) {
    WriteCells(column, row, TextAttribute(foreground, background), text);
}

void DrawFrame(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
               std::uint8_t foreground, std::uint8_t background, std::int16_t style) {
    FrameCharacters frame = FrameStyleCharacters(style);
    std::uint8_t attribute = TextAttribute(foreground, background);
    auto edge = EdgeText(Low8(right - left - 1), frame.horizontal);

    WriteCell(left, top, attribute, frame.topLeft);
    WriteCells(Low8(left + 1), Low8(top), attribute, edge);
    WriteCell(right, top, attribute, frame.topRight);
    for (std::int32_t row = top + 1; row <= bottom - 1; ++row) {
        WriteCell(left, row, attribute, frame.vertical);
        WriteCell(right, row, attribute, frame.vertical);
    }
    WriteCell(left, bottom, attribute, frame.bottomLeft);
    WriteCells(Low8(left + 1), Low8(bottom), attribute, edge);
    WriteCell(right, bottom, attribute, frame.bottomRight);
}
