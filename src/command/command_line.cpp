// The program's spine: start-up order, the GIVE's own parameters and the end
// of the run.
#include "command/command_line.h"

#include "command/adoption.h"
#include "command/dry_run_report.h"
#include "command/expanded_words.h"
#include "command/file_list_entry.h"
#include "command/list_locks.h"
#include "command/options.h"
#include "command/placement.h"
#include "command/run_json.h"
#include "command/run_request.h"
#include "command/run_state.h"
#include "command/usage_screen.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "common/text.h"
#include "config/config_loader.h"
#include "config/config_record.h"
#include "console/direct_video.h"
#include "console/input.h"
#include "console/screen.h"
#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/dry_run.h"
#include "dos/host_line.h"
#include "pc/pc.h"
#include "run/fatal_report.h"
#include "run/history.h"
#include "run/lock_wait.h"
#include "run/startup.h"

namespace {

constexpr std::string_view kLegalLevels = "SE12345678";

// The first character of a word, in CP437 and upper-cased; empty for an
// empty one.
CountedString<1> FirstLetterOf(const std::string& word) {
    return CountedString<1>(UpperText(Text(dos::Utf8ToCp437(word))));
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

// Chosen: an empty area (possible from a script) is refused, and so is a
// character of this host that the PC code page lacks: the area is stored as
// one byte of that code page, and would be stored as '?' without a word.
void CheckArea(const std::string& area) {
    if (runState.areaLetter.empty()) {
        ReportFatal(255, "Illegal file area", "Must be one character", true);
    }
    if (!dos::CharacterIsExact(area, 1)) {
        ReportFatal(255, "Illegal file area", "Must be one character of code page 437", true);
    }
}

// Chosen: after the report of a missing list, where to get one, in a line
// short enough for a narrow terminal (the board's own programs normally
// make the list; the README and the manual page say so).
void TellHowToMakeAList() {
    pc::WriteErrorLine(dos::HostLine("no file list; " + std::string(dos::kHostCommand) +
                                     " --new-list N makes one"));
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
    WaitForTheList();
}

[[noreturn]] void ShowUsage() {
    WriteUsageScreen();
    dos::EndProgram(255);
}

void ReadCommandLine(const RunRequest& request) {
    // The run's start (StartRunServices) has started the common services
    // already, so this second call, which the board's own start-up order
    // makes too, does nothing; it keeps ReadCommandLine whole on its own.
    StartCommonServices();
    if (!request.giveWords) {
        ShowUsage();
    }
    RefuseWordsTakenForLevelOrArea(request);
    SetLevelLetter(FirstLetterOf(request.level));
    // Chosen: an empty level (possible from a script) is refused too.
    if (runState.levelLetter.empty() ||
        kLegalLevels.find(runState.levelLetter.view()) == std::string_view::npos) {
        ReportFatal(255, "Illegal eligibility level", "Must be S, E, or 1 to 8", true);
    }
    SetAreaLetter(FirstLetterOf(request.area));
    CheckArea(request.area);
    RefuseFilesAfterTheArea(request);
    if (request.dryRun) {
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
    const RunRequest request = ReadRunRequest(argc, argv);
    SetLockWaitBound(request.waitBound);
    KeepHistory(!request.dryRun);
    // An option that is a run of its own ends the program itself; only a
    // GIVE and its dry run come back.
    RunSysopOption(request);
    if (request.dryRun) {
        dos::dry_run::Start();
    }
    // Before the console starts: with --json the screen goes to standard
    // error.
    StartRunJson(request);
    if (request.giveWords && !request.adopt) {
        ExpectFiles({{true, request.files.front(), {}}});
    }
    StartRunServices();
    if (request.dryRun) {
        StartDryRunAccount(request);
    }
    ReadCommandLine(request);
    if (request.adopt) {
        AdoptFiles(request);
    } else {
        PlaceFileOnList(request);
        if (request.dryRun) {
            TellWhatTheGiveWouldHaveDone();
        }
    }
    FinishRun();
    dos::EndProgram(0);
}
