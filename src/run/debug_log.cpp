// The diagnostic log DEBUG.TXT: it holds the lines of the current run only,
// and is replaced by the first line a run writes.
#include "run/debug_log.h"

#include <cstdint>
#include <string>

#include "common/text.h"
#include "console/colours.h"
#include "console/direct_video.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "pc/pc.h"

DebugLogState debugLogState;

namespace {

constexpr std::uint8_t kLightShade = 176; // the log's fill and field mark
constexpr std::uint8_t kPointer = 16;     // right-pointing triangle
constexpr std::uint8_t kTagWidth = 8;

void Tone(unsigned hertz, unsigned milliseconds) {
    pc::Sound(hertz);
    pc::Delay(milliseconds);
    pc::NoSound();
}

// Tells the user on the bottom row that a log line could not be written, and
// waits for a key. The notice is written straight into the screen without
// moving the cursor.
// Chosen: the board leaves open what becomes of a notice longer than its
// row; what would pass the row's last cell is left off, so the notice never
// reaches beyond the screen.
// Chosen: when the screen goes out as plain text, nothing shows that row: the
// whole notice is a line on standard error instead, and only a person at a
// terminal is waited for.
void ShowLogWriteFailure(std::int16_t code, const CountedString<8>& tag,
                         const CountedString<255>& text) {
    std::string notice;
    notice += static_cast<char>(kLightShade);
    notice += "BUG";
    notice += static_cast<char>(kLightShade);
    notice += NumberText(code).view();
    notice += static_cast<char>(kLightShade);
    notice += tag.view();
    notice += static_cast<char>(kLightShade);
    notice += text.view();
    notice += static_cast<char>(kLightShade);
    notice += static_cast<char>(kPointer);

    std::uint8_t row = ScreenRows();
    Tone(2500, 10);
    WriteAt(1, row, kWhite, kRed, Text(notice.substr(0, pc::kColumns)));
    WriteAt(1, row, kLightGreen, kRed, ">");
    bool wait = true;
    if (pc::ScreenIsPlainText()) {
        pc::WriteErrorLine(notice);
        wait = pc::KeyboardIsTerminal();
    }
    if (wait) {
        // One key press, read straight from the keyboard and discarded; an
        // extended key brings its scan code along.
        if (pc::ReadKey() == 0) {
            pc::ReadKey();
        }
        pc::EndKeyReading();
    }
    Tone(3000, 10);
    WriteAt(1, row, kWhite, kRed, CharText(kLightShade));
}

// The log replaces the one of an earlier run when the run writes its first line.
void OpenDebugLog() {
    if (debugLogState.debugLogOpen) {
        return;
    }
    dos::Assign(debugLogState.debugLog, DebugLogPath().view());
    dos::Rewrite(debugLogState.debugLog, dos::Trap::on);
    debugLogState.debugLogOpen = true;
}

} // namespace

void PlaceDebugLog(const CountedString<40>& directory) {
    debugLogState.directory = directory;
}

CountedString<80> DebugLogPath() {
    return debugLogState.directory + kDebugLogName;
}

void ResetDebugLogState() {
    if (debugLogState.debugLogOpen) {
        dos::Close(debugLogState.debugLog, dos::Trap::off);
        dos::TakeIoResult();
    }
    debugLogState = DebugLogState{};
}

void CloseDebugLog() {
    if (!debugLogState.debugLogOpen) {
        return;
    }
    // Marked closed first, so that a failed close, which ends the program,
    // does not try to close it a second time on the way out.
    debugLogState.debugLogOpen = false;
    dos::Close(debugLogState.debugLog, dos::Trap::on);
}

void LogDebug(const CountedString<8>& tag, const CountedString<255>& text) {
    OpenDebugLog();
    std::string line(LeftAlignedText(tag, kTagWidth, kLightShade).view());
    line += static_cast<char>(kLightShade);
    line += text.view();
    line += static_cast<char>(kLightShade);
    dos::WriteLine(debugLogState.debugLog, line, dos::Trap::off);
    std::int16_t code = dos::TakeIoResult();
    if (code != 0) {
        ShowLogWriteFailure(code, tag, text);
    }
    dos::Flush(debugLogState.debugLog, dos::Trap::on);
}
