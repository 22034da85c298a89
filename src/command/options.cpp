// The options of the program: which one the command line asks for, help,
// the version, and the refusal of anything else.
#include "command/options.h"

#include <string>

#include "command/command_line.h"
#include "command/file_list_entry.h"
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
    {"--list --live", "the live entries only"},
    {"--dry-run filename level area", "a GIVE that changes nothing"},
    {"--today YYYY-MM-DD", "--list or --dry-run as on that day"},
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

// ---- --today and --live -------------------------------------------------------------

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A day of the calendar written YYYY-MM-DD (29 February in a leap year
// too), within the calendar of the list; the date is the one that --today
// gives, or the refusal of the command line.
dos::Date TodayOfOption(const std::string& text) {
    auto refuse = [&text]() {
        RefuseCommandLine("--today takes a date from 1988-01-01 to 2077-10-09 as YYYY-MM-DD, not " +
                          Quoted(text));
    };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        refuse();
    }
    auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                refuse();
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 ||
        day > kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0) ||
        !InListCalendar(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                        static_cast<std::uint16_t>(day))) {
        refuse();
    }
    return {static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
            static_cast<std::uint8_t>(day)};
}

// --today DATE at parameter at: the run sees that date as today.
void TakeToday(int at) {
    if (dos::ParamCount() < at + 1) {
        RefuseCommandLine("--today needs a date, YYYY-MM-DD");
    }
    dos::SetDate(TodayOfOption(dos::ParamStr(at + 1)));
}

// --list, then --json, --live and --today DATE in any order, each at most
// once.
[[noreturn]] void TakeListOptions() {
    ListChoice choice;
    bool json = false;
    bool today = false;
    const int count = dos::ParamCount();
    for (int at = 2; at <= count; ++at) {
        const std::string parameter = dos::ParamStr(at);
        if (parameter == "--json" && !json) {
            json = true;
            choice.form = ListForm::jsonLines;
        } else if (parameter == "--live" && !choice.liveOnly) {
            choice.liveOnly = true;
        } else if (parameter == "--today" && !today) {
            today = true;
            TakeToday(at);
            ++at;
        } else {
            RefuseCommandLine("--list takes --json, --live and --today DATE, each once, not " +
                              Quoted(parameter));
        }
    }
    ShowFileList(choice);
}

// --dry-run [--today DATE] FILE LEVEL AREA: how many parameters the options
// take, --dry-run included.
int TakeDryRunOptions() {
    if (dos::ParamStr(2) == "--today") {
        TakeToday(2);
        return 3;
    }
    return 1;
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
        const int taken = TakeDryRunOptions();
        dos::SetCommandLine(argc - taken, argv + taken);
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
        dos::EndQuietlyOnClosedPipe();
        TakeListOptions();
    }
    if (option == "--today") {
        RefuseCommandLine("--today goes with --list or --dry-run only; a GIVE is always given on "
                          "the system's date");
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
