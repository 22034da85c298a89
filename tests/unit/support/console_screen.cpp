/*
 * Sets the program's screen modules to a known start and gives tests a view of the text page
 * behind them. The readers and FillScreen go straight to the memory at videoState.videoSegment, so
 * they show what is in video memory whichever routine put it there. RowText builds on
 * CellCharacter, and TrimmedRow and FirstColumnUsed build on RowText.
 */
#include "support/console_screen.h"

#include <cstddef>

#include "console/dialogs.h"
#include "console/direct_video.h"
#include "console/input.h"
#include "console/screen.h"
#include "pc/pc.h"
#include "seams/seam.h"

namespace console_test {

namespace {

// Columns and rows count from 1, and a row is 80 cells of two bytes, the character before its
// attribute. Column 3 of row 2 gives 160 + 4 = 164.
std::size_t Offset(int column, int row) {
    return static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
}

} // namespace

void StartScriptedConsole(int rows, std::uint8_t videoMode) {
    seam::ClearExitSteps();
    seam::ThrowAtExit();
    seam::UseScriptedConsole(rows, videoMode);
    seam::RecordSoundAndTime();
    StartDirectVideo();
    ResetScreenState();
    SetColourMode(true);
    pc::SetAttribute(0x07);
    ResetInputState();
    ResetDialogState();
}

std::uint8_t CellCharacter(int column, int row) {
    return pc::VideoMemory(videoState.videoSegment)[Offset(column, row)];
}

std::uint8_t CellAttribute(int column, int row) {
    return pc::VideoMemory(videoState.videoSegment)[Offset(column, row) + 1];
}

std::string RowText(int row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
        text += static_cast<char>(CellCharacter(column, row));
    }
    return text;
}

std::string TrimmedRow(int row) {
    std::string text = RowText(row);
    std::size_t first = text.find_first_not_of(' ');
    // Without this a blank row would pass npos to substr, which throws.
    if (first == std::string::npos) {
        return "";
    }
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

int FirstColumnUsed(int row) {
    std::size_t first = RowText(row).find_first_not_of(' ');
    return first == std::string::npos ? 0 : static_cast<int>(first) + 1;
}

void FillScreen(std::uint8_t character, std::uint8_t attribute) {
    std::uint8_t* video = pc::VideoMemory(videoState.videoSegment);
    // Runs over the whole video memory, not only the rows in use.
    for (std::size_t i = 0; i + 1 < pc::VideoMemorySize(); i += 2) {
        video[i] = character;
        video[i + 1] = attribute;
    }
}

std::string VideoSnapshot() {
    const std::uint8_t* video = pc::VideoMemory(videoState.videoSegment);
    return std::string(reinterpret_cast<const char*>(video), pc::VideoMemorySize());
}

} // namespace console_test
