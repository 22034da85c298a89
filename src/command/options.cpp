// The sysop's options that are runs of their own: help, the version, the
// list and a new list.
#include "command/options.h"

#include <string>

#include "command/list_view.h"
#include "command/new_list.h"
#include "command/usage_screen.h"
#include "common/text.h"
#include "console/colours.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "dos/host_line.h"
#include "host/report_writer.h"
#include "run/startup.h"

namespace {

constexpr std::uint8_t kOptionWidth = 31;

// The usage screen, then a row for each option: its form in magenta and its
// meaning in light cyan, in the usage screen's columns.
[[noreturn]] void ShowHelp() {
    dos::EndQuietlyOnClosedPipe();
    StartRunServices();
    WriteUsageScreen();
    bool first = true;
    for (const HelpRow& row : OptionHelpRows()) {
        WriteColoured(screenState.ColourMap[kYellow], first ? "Options:     " : "             ");
        WriteColoured(screenState.ColourMap[kMagenta],
                      LeftAlignedText(row.form, kOptionWidth, ' '));
        WriteLineColoured(screenState.ColourMap[kLightCyan], row.meaning);
        first = false;
    }
    WriteColoured(screenState.ColourMap[kYellow], "             ");
    WriteLineColoured(screenState.ColourMap[kLightGrey],
                      "A file whose name begins with - is given as ./-NAME.ZIP");
    BlankLine();
    dos::EndProgram(0);
}

// "brimfold 1.00A (92-11-30-BF)": the program's name as its command is typed
// on this host, and the version of the usage screen.
[[noreturn]] void ShowVersion() {
    dos::EndQuietlyOnClosedPipe();
    report::Write(std::string(dos::kHostCommand) + " " + std::string(VersionText().view()));
    report::EndLine();
    dos::EndProgram(0);
}

} // namespace

void RunSysopOption(const RunRequest& request) {
    if (request.mode == RunMode::give) {
        return;
    }
    // Before anything is opened or written.
    report::Start();
    switch (request.mode) {
    case RunMode::help:
        ShowHelp();
    case RunMode::version:
        ShowVersion();
    case RunMode::list:
        dos::EndQuietlyOnClosedPipe();
        ShowFileList(request);
    case RunMode::newList:
        MakeNewList(request.newListSize);
    case RunMode::give:
        return;
    }
}
