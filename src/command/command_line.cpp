// The program's spine: start-up order, the command line, the usage screen and
// the end of the run.
#include "command/command_line.h"

#include "command/dry_run_report.h"
#include "command/file_list_entry.h"
#include "command/options.h"
#include "command/placement.h"
#include "common/fatal_report.h"
#include "common/file_errors.h"
#include "common/lock_wait.h"
#include "common/paths.h"
#include "common/startup.h"
#include "common/text.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "console/direct_video.h"
#include "console/input.h"
#include "console/screen.h"
#include "platform/dos.h"
#include "platform/dry_run.h"
#include "platform/pc.h"

const CountedString<8> programName = "Brimfold";
const CountedString<8> programCommand = "BRIMFOLD";
const CountedString<40> titleNotice = "places a file on the Vantrell file list";
const CountedString<5> versionText = "1.00A";
const std::int32_t releaseDateCode = 921130;
const CountedString<2> productCode = "BF";

CountedString<1> levelLetter;
CountedString<1> areaLetter;
std::uint8_t runErrorLevel = 0;
dos::RecordFile fileList;

namespace {

constexpr std::string_view kLegalLevels = "SE12345678";

// The first character of a parameter, upper-cased; empty for an empty one.
CountedString<1> FirstLetterOf(int parameter) {
    return CountedString<1>(UpperText(Text(dos::ParamStr(parameter))));
}

// The level that E stands for must fit the entry's level byte; a guest level
// outside 0 to 255 is refused rather than bent into some other level.
void CheckGuestLevel() {
    if (levelLetter == "E") {
        std::int32_t guestLevel = GuestLevel(configRecord);
        if (guestLevel < 0 || guestLevel > 255) {
            ReportFatal(255, "Illegal guest level " + NumberText(guestLevel) + " in configuration",
                        "Must be 0 to 255 -- use SYSOP:CONFIG to correct it", true);
        }
    }
}

// The area is stored as one byte of the PC code page; a character that the
// code page lacks would be stored as '?' without a word, so it is refused.
void CheckArea() {
    if (areaLetter.empty()) {
        ReportFatal(255, "Illegal file area", "Must be one character", true);
    }
    if (!dos::ParamCharIsExact(3, 1)) {
        ReportFatal(255, "Illegal file area", "Must be one character of code page 437", true);
    }
}

bool TryLockFileList() {
    return dos::TryLock(fileList, dos::Trap::on);
}

void OpenFileList() {
    PathText path = homeDirectory + "VANTRELL.SOF";
    dos::Assign(fileList, path.view(), kEntrySize);
    dos::Reset(fileList, dos::Trap::off);
    if (!IoOk()) {
        ReportFatal(255, DescribeFailedOperation("o", path), LastIoErrorText(), true);
    }
    // Runs started together take turns: each one sees the list as the one
    // before it left it (the list that the name stands for once the lock is
    // held, should another program have put a new one in its place).
    WaitForLock(TryLockFileList, "Waiting for the file list...");
}

// A row of the usage screen: its label in yellow, then its texts.
void UsageLabel(const CountedString<80>& label) {
    WriteColoured(ColourMap[14], label);
}
void UsageText(std::uint8_t colour, const CountedString<80>& text) {
    WriteColoured(ColourMap[colour], text);
}
void UsageLastText(std::uint8_t colour, const CountedString<80>& text) {
    WriteLineColoured(ColourMap[colour], text);
}

constexpr const char* kNoLabel = "             ";

} // namespace

int RunProgram(int argc, char** argv) {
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

void ReadCommandLine() {
    StartCommonServices();
    if (dos::ParamCount() < 3) {
        ShowUsage();
    }
    levelLetter = FirstLetterOf(2);
    if (levelLetter.empty() || kLegalLevels.find(levelLetter.view()) == std::string_view::npos) {
        ReportFatal(255, "Illegal eligibility level", "Must be S, E, or 1 to 8", true);
    }
    areaLetter = FirstLetterOf(3);
    CheckArea();
    if (dos::dry_run::Active()) {
        LookAtConfigurationForDryRun();
    } else {
        LoadConfiguration();
    }
    CheckGuestLevel();
    OpenFileList();
}

void ShowUsage() {
    WriteUsageScreen();
    dos::EndProgram(255);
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

void FinishRun() {
    dos::Close(fileList, dos::Trap::on);
    SetCursorVisible(true);
    if (runErrorLevel != 0) {
        dos::EndProgram(runErrorLevel);
    }
}

CountedString<8> ReleaseDateText(std::int32_t code) {
    CountedString<6> digits = NumberText(code);
    digits = RightAlignedText(digits, 6, '0');
    std::string_view d = digits.view();
    auto part = [d](std::size_t at) { return Text(at < d.size() ? d.substr(at, 2) : ""); };
    return CountedString<8>(part(0) + "-" + part(2) + "-" + part(4));
}
