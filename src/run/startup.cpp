// Start-up of the shared state: whether the screen shows colours, the text
// attribute to return to, the HomeDirectory the data files live in, and the
// exit hook that puts the screen back on every way out.
#include "run/startup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "console/direct_video.h"
#include "console/input.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "pc/pc.h"
#include "run/debug_log.h"

StartupState startupState;

namespace {

// Board's own: a program kept under this directory at the top of a drive is
// a working copy: it uses the data files of the current directory.
constexpr std::string_view kDevelopmentMarker = "\\WRK\\";
constexpr std::size_t kDevelopmentMarkerPosition = 3;

// The last characters of the program's path are its name; the scan for the
// end of the directory never looks at them.
constexpr std::size_t kUnscannedTail = 5;

constexpr std::uint16_t kTallScreen = 256;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kPlainAttribute = 0x07; // light grey on black

// The BIOS video mode, plus 256 when the screen has more than 25 rows.
std::uint16_t StartupTextMode() {
    pc::Registers regs;
    regs.ax = 0x0F00;
    pc::VideoService(regs);
    std::uint16_t mode = regs.ax & 0xFF;
    int rows = pc::PeekByte(0x40, 0x84) + 1;
    if (rows > 25) {
        mode = static_cast<std::uint16_t>(mode + kTallScreen);
    }
    return mode;
}

// The attribute of the screen cell under the cursor, without its blink bit.
std::uint16_t AttributeUnderCursor() {
    int column = pc::WhereX();
    int row = pc::WhereY();
    std::size_t offset = static_cast<std::size_t>(row - 1) * pc::kColumns * 2 +
                         static_cast<std::size_t>(column - 1) * 2 + 1;
    if (column < 1 || column > pc::kColumns || row < 1 || offset >= pc::VideoMemorySize()) {
        return kPlainAttribute;
    }
    std::uint8_t attribute = pc::VideoMemory(videoState.videoSegment)[offset];
    return static_cast<std::uint8_t>(attribute & ~kBlinkBit);
}

} // namespace

void ResetStartupState() {
    startupState = StartupState{};
}

CountedString<40> ProgramDirectoryOf(const Text& programPath) {
    CountedString<40> path = programPath;
    CountedString<40> home;
    std::size_t start = path.length > kUnscannedTail ? path.length - kUnscannedTail : 0;
    // Chosen: a DOS program's name is never shorter than "X.EXE", so the tail
    // held no separator there. Here a program may be called "give": when the
    // whole path is at hand, its last separator ends the directory, so a
    // short name never sends the program to the directory above its own.
    if (programPath.length <= path.capacity) {
        std::size_t last = path.view().find_last_of("\\:");
        if (last != std::string_view::npos && last + 1 > start) {
            start = last + 1;
        }
    }
    for (std::size_t position = start; position >= 1; --position) {
        std::uint8_t c = path.CharAt(position);
        if (c == '\\' || c == ':') {
            home = UpperText(path.view().substr(0, position));
            break;
        }
    }
    return home;
}

// Chosen: on this host the marker is met through the drive map, where a
// program at the top of a mapped drive's WRK directory is named C:\WRK\;
// without a map the board directory's DOS form has no drive and never meets
// it, so a top-level /wrk/ is a board like any other.
bool IsWorkingCopyDirectory(const CountedString<40>& directory) {
    return directory.view().find(kDevelopmentMarker) + 1 == kDevelopmentMarkerPosition;
}

bool IsWorkingCopy(const Text& programPath) {
    return IsWorkingCopyDirectory(ProgramDirectoryOf(programPath));
}

CountedString<40> HomeDirectoryOf(const Text& programPath) {
    return IsWorkingCopy(programPath) ? CountedString<40>() : ProgramDirectoryOf(programPath);
}

bool IsMonochromeMode(std::uint16_t mode) {
    return mode == 0 || mode == 2 || mode == 7 || mode == 258 || mode == 263;
}

void StartCommonServices() {
    if (startupState.commonServicesStarted) {
        return;
    }
    startupState.commonServicesStarted = true;

    std::uint16_t mode = StartupTextMode();
    SetStartupAttribute(AttributeUnderCursor());
    if (IsMonochromeMode(mode)) {
        SetMonochrome();
    } else {
        SetColourMode(true);
    }

    // Before any board file is touched: the board directory, exactly, and
    // its drive map.
    std::string refusal = dos::SettleBoard();
    if (!refusal.empty()) {
        dos::Refuse(refusal);
    }
    std::string programPath = dos::ProgramPath();
    if (programPath.size() > startupState.homeDirectory.capacity || !dos::ProgramPathIsExact()) {
        // Chosen: a directory name too long to stand in front of the data
        // file names, or one with characters the PC's code page lacks: the
        // program works in its own directory instead, and relative names
        // are relative to it.
        dos::ChDirToProgram();
        startupState.homeDirectory = CountedString<40>();
    } else {
        const Text path(programPath);
        startupState.homeDirectory = HomeDirectoryOf(path);
        if (IsWorkingCopy(path)) {
            // Board's own: a working copy works on the current directory's board.
            dos::TakeCurrentDirectoryAsBoard();
        }
    }
    PlaceDebugLog(startupState.homeDirectory);

    // The platform runs its exit steps last installed first, so the hook
    // runs ahead of every step installed before it.
    dos::AddExitStep(ExitHook);
}

void ExitHook() {
    SetCursorVisible(true);
    pc::SetAttribute(static_cast<std::uint8_t>(screenState.startupAttribute & 0xFF));
    pc::ClrEol();
    CloseDebugLog();
}

void StartRunServices() {
    pc::StartConsole();
    StartDirectVideo();
    DetectMouse();
    StartCommonServices();
}
