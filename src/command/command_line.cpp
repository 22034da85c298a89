// The program's spine: start-up order, the command line, the usage screen and
// the end of the run.
#include "command/command_line.h"

#include "command/dry_run_report.h"
#include "command/file_list_entry.h"
#include "command/options.h"
#include "command/placement.h"
#include "command/run_state.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "console/direct_video.h"
#include "console/input.h"
#include "console/screen.h"
#include "platform/dos.h"
#include "platform/dry_run.h"
#include "platform/pc.h"
#include "run/fatal_report.h"
#include "run/lock_wait.h"
#include "run/startup.h"

const CountedString<8> programName = "Brimfold";
const std::int32_t releaseDateCode = 921130;

namespace {

const CountedString<8> programCommand = "BRIMFOLD";
// Chosen: the notice after the program's name on the usage screen.
const CountedString<40> titleNotice = "places a file on the Vantrell file list";
const CountedString<5> versionText = "1.00A";
const CountedString<2> productCode = "BF";

constexpr std::string_view kLegalLevels = "SE12345678";

// The first character of a parameter, upper-cased; empty for an empty one.
CountedString<1> FirstLetterOf(int parameter) {
    return CountedString<1>(UpperText(Text(dos::ParamStr(parameter))));
}

// Chosen: the level that E stands for must fit the entry's level byte; a
// guest level outside 0 to 255 is refused rather than bent into some other
// level.
void CheckGuestLevel() {
    if (runState.levelLetter == "E") {
        std::int32_t guestLevel = GuestLevel(configState.configRecord);
        if (guestLevel < 0 || guestLevel > 255) {
            ReportFatal(255, "Illegal guest level " + NumberText(guestLevel) + " in configuration",
                        "Must be 0 to 255 -- use SYSOP:CONFIG to correct it", true);
        }
    }
}

// Chosen: an empty area (possible from a script) is refused. Mended: the
// area is stored as one byte of the PC code page, so a character that the
// code page lacks (it would be stored as '?' without a word) is refused.
void CheckArea() {
    if (runState.areaLetter.empty()) {
        ReportFatal(255, "Illegal file area", "Must be one character", true);
    }
    if (!dos::ParamCharIsExact(3, 1)) {
        ReportFatal(255, "Illegal file area", "Must be one character of code page 437", true);
    }
}

bool TryLockFileList() {
    return dos::TryLock(runState.fileList, dos::Trap::on);
}

// Chosen: after the report of a missing list, where to get one, in a line
// short enough for a narrow terminal (the board's own programs normally
// make the list; the README and the manual page say so).
void TellHowToMakeAList() {
    pc::WriteErrorLine("brimfold: no file list; brimfold --new-list N makes one");
}

void OpenFileList() {
    PathText path = FileListPath();
    dos::Assign(runState.fileList, path.view(), kEntrySize);
    dos::Reset(runState.fileList, dos::Trap::off);
    if (!IoOk()) {
        if (pathsState.lastIoResult == dos::kFileNotFound) {
            dos::AddExitStep(TellHowToMakeAList);
        }
        ReportFatal(255, DescribeFailedOperation("o", path), LastIoErrorText(), true);
    }
    // Chosen: runs started together take turns: each one sees the list as the
    // one before it left it (the list that the name stands for once the lock
    // is held, should another program have put a new one in its place).
    WaitForLock(TryLockFileList, "Waiting for the file list...");
}

// A row of the usage screen: its label in yellow, then its texts.
void UsageLabel(const CountedString<80>& label) {
    WriteColoured(screenState.ColourMap[14], label);
}
void UsageText(std::uint8_t colour, const CountedString<80>& text) {
    WriteColoured(screenState.ColourMap[colour], text);
}
void UsageLastText(std::uint8_t colour, const CountedString<80>& text) {
    WriteLineColoured(screenState.ColourMap[colour], text);
}

constexpr const char* kNoLabel = "             ";

[[noreturn]] void ShowUsage() {
    WriteUsageScreen();
    dos::EndProgram(255);
}

void ReadCommandLine() {
    // The run's start (StartRunServices) has started the common services
    // already, so this second call, which the board's own start-up order
    // makes too, does nothing; it keeps ReadCommandLine whole on its own.
    StartCommonServices();
    if (dos::ParamCount() < 3) {
        ShowUsage();
    }
    SetLevelLetter(FirstLetterOf(2));
    // Chosen: an empty level (possible from a script) is refused too.
    if (runState.levelLetter.empty() ||
        kLegalLevels.find(runState.levelLetter.view()) == std::string_view::npos) {
        ReportFatal(255, "Illegal eligibility level", "Must be S, E, or 1 to 8", true);
    }
    SetAreaLetter(FirstLetterOf(3));
    CheckArea();
    if (dos::dry_run::Active()) {
        LookAtConfigurationForDryRun();
    } else {
        LoadConfiguration();
    }
    CheckGuestLevel();
    OpenFileList();
}

// Ends the program with the ErrorLevel the placement set; returns when it is 0.
void FinishRun() {
    dos::Close(runState.fileList, dos::Trap::on);
    SetCursorVisible(true);
    if (runState.runErrorLevel != 0) {
        dos::EndProgram(runState.runErrorLevel);
    }
}

} // namespace

void RunProgram(int argc, char** argv) {
    dos::PrepareStandardStreams();
    dos::SetCommandLine(argc, argv);
    // An option ends the program itself; only a dry run comes back, to run
    // the GIVE without changing anything.
    TakeOption(argc, argv);
    StartRunServices();
    if (dos::dry_run::Active()) {
        StartDryRunAccount();
    }
    ReadCommandLine();
    PlaceFileOnList();
    if (dos::dry_run::Active()) {
        TellWhatTheGiveWouldHaveDone();
    }
    FinishRun();
    dos::EndProgram(0);
}

void StartRunServices() {
    pc::StartConsole();
    StartDirectVideo();
    DetectMouse();
    StartCommonServices();
}

CountedString<40> VersionText() {
    return versionText + " (" + ReleaseDateText(releaseDateCode) + "-" + productCode + ")";
}

void WriteUsageScreen() {
    ClearScreen();
    SetCentred(true);
    WriteTitleLine(15, 1, programName + " " + titleNotice);
    SetCentred(false);
    TwoBlankLines();

    UsageLabel("Version:     ");
    UsageLastText(5, VersionText());
    BlankLine();
    UsageLabel("Purpose:     ");
    UsageLastText(11, "Vantrell GIVE command, via the DOS command line");
    BlankLine();
    UsageLabel("Format:      ");
    UsageText(11, programCommand + " ");
    UsageLastText(5, "filename level area");
    BlankLine();
    UsageLabel("Parms:       ");
    UsageText(5, "filename  ");
    UsageLastText(11, "File to be placed on file list");
    UsageLabel(kNoLabel);
    UsageText(5, "level     ");
    UsageLastText(11, "[S]ysop  [E]verybody or number  (that level and higher)");
    UsageLabel(kNoLabel);
    UsageText(5, "area      ");
    UsageLastText(11, "One-character file area");
    BlankLine();
    UsageLabel("Examples:    ");
    UsageLastText(11, programCommand + " FORSYSOP.ZIP S X");
    UsageLabel(kNoLabel);
    UsageLastText(11, programCommand + " HIGHLEVS.LZH 5 Y");
    BlankLine();
    UsageLabel("ErrorLevel:  ");
    UsageLastText(12, "0 for success; 200 for no room on list; 255 for other error");
    BlankLine();
    UsageLabel("Notes:       ");
    UsageLastText(11, "This program MUST be run from the Vantrell directory.");
    UsageLabel(kNoLabel);
    UsageLastText(7, "The description file is assumed to be the same root name");
    UsageLabel(kNoLabel);
    UsageLastText(7, "as the file being given, but with an extension of S-D.");
    BlankLine();
}

CountedString<8> ReleaseDateText(std::int32_t code) {
    CountedString<6> digits = NumberText(code);
    digits = RightAlignedText(digits, 6, '0');
    std::string_view d = digits.view();
    auto part = [d](std::size_t at) { return Text(at < d.size() ? d.substr(at, 2) : ""); };
    return CountedString<8>(part(0) + "-" + part(2) + "-" + part(4));
}
