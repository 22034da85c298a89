// The options of the program: which one the command line asks for, help,
// the version, and the refusal of anything else.
#include "command/options.h"

#include <string>

#include "command/command_line.h"
#include "command/list_view.h"
#include "command/new_list.h"
#include "common/text.h"
#include "console/screen.h"
#include "platform/dos.h"
#include "platform/dry_run.h"
#include "platform/report_writer.h"

namespace {

constexpr std::uint8_t kFailure = 255;

bool IsOption(std::string_view parameter) {
    return !parameter.empty() && parameter.front() == '-';
}

Text Quoted(const std::string& parameter) {
    return "\"" + Text(parameter) + "\"";
}

// An option of count parameters (itself included) refuses any further one.
void ExpectNoMore(int count, const char* option) {
    if (dos::ParamCount() > count) {
        RefuseCommandLine(Text(option) + " takes nothing more, not " +
                          Quoted(dos::ParamStr(count + 1)));
    }
}

// The rows that --help adds to the usage screen, in the screen's columns:
// the label, the option in magenta and its meaning in light cyan.
struct OptionRow {
    const char* option;
    const char* meaning;
};
constexpr OptionRow kOptionRows[] = {
    {"-h, --help", "this screen"},
    {"--version", "the version, for a bug report"},
    {"--list", "the file list as a table"},
    {"--list --json", "the file list as JSON Lines"},
    {"--dry-run filename level area", "a GIVE that changes nothing"},
    {"--new-list N", "an empty VANTRELL.SOF of N records"},
};
constexpr std::uint8_t kOptionWidth = 31;

[[noreturn]] void ShowHelp() {
    dos::EndQuietlyOnClosedPipe();
    StartRunServices();
    WriteUsageScreen();
    bool first = true;
    for (const OptionRow& row : kOptionRows) {
        WriteColoured(screenState.ColourMap[14], first ? "Options:     " : "             ");
        WriteColoured(screenState.ColourMap[5], LeftAlignedText(row.option, kOptionWidth, ' '));
        WriteLineColoured(screenState.ColourMap[11], row.meaning);
        first = false;
    }
    WriteColoured(screenState.ColourMap[14], "             ");
    WriteLineColoured(screenState.ColourMap[7],
                      "A file whose name begins with - is given as ./-NAME.ZIP");
    BlankLine();
    dos::EndProgram(0);
}

// "brimfold 1.00A (92-11-30-BF)": the program's name as its command is typed
// on this host, and the version of the usage screen.
[[noreturn]] void ShowVersion() {
    dos::EndQuietlyOnClosedPipe();
    std::string name(programName.view());
    for (char& c : name) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    report::Write(name + " " + std::string(VersionText().view()));
    report::EndLine();
    dos::EndProgram(0);
}

// Mended: an option after the file, the level and the area would be dropped
// without a word, and a trailing --dry-run would make a real GIVE of the
// run; such a command line is refused before any file is touched. A further
// word that is no option is still ignored, as the board's programs expect.
void RefuseTrailingOption(int fileParameter) {
    for (int index = fileParameter + 3; index <= dos::ParamCount(); ++index) {
        if (IsOption(dos::ParamStr(index))) {
            RefuseCommandLine("options come first, before the file, level and area, not " +
                              Quoted(dos::ParamStr(index)) + " after them");
        }
    }
}

} // namespace

// Chosen: the board's GIVE has no options; these are this host's, for a
// sysop, and a command line without one is a GIVE exactly as the board's.
void TakeOption(int argc, char** argv) {
    const std::string option = dos::ParamStr(1);
    if (!IsOption(option)) {
        RefuseTrailingOption(1);
        return;
    }
    // Before anything is opened or written.
    report::Start();
    const int count = dos::ParamCount();
    if (option == "--dry-run") {
        dos::SetCommandLine(argc - 1, argv + 1);
        RefuseTrailingOption(1); // on the GIVE's own command line
        dos::dry_run::Start();
        return;
    }
    if (option == "-h" || option == "--help") {
        ExpectNoMore(1, option.c_str());
        ShowHelp();
    }
    if (option == "--version") {
        ExpectNoMore(1, "--version");
        ShowVersion();
    }
    if (option == "--list") {
        bool json = count >= 2 && dos::ParamStr(2) == "--json";
        ExpectNoMore(json ? 2 : 1, json ? "--list --json" : "--list");
        dos::EndQuietlyOnClosedPipe();
        ShowFileList(json ? ListForm::jsonLines : ListForm::table);
    }
    if (option == "--new-list") {
        if (count < 2) {
            RefuseCommandLine("--new-list needs the number of records, 1 to 65535");
        }
        ExpectNoMore(2, "--new-list N");
        MakeNewList(dos::ParamStr(2));
    }
    RefuseCommandLine("unknown option " + Quoted(option));
}

void RefuseCommandLine(const CountedString<255>& text) {
    report::WriteErrorLine("brimfold: " + std::string(text.view()) +
                           " (brimfold --help lists the options)");
    dos::EndProgram(kFailure);
}
