// The options of the program: which one the command line asks for, help,
// the version, and the refusal of anything else.
#include "command/options.h"

#include <string>

#include "command/file_list_entry.h"
#include "command/list_view.h"
#include "command/new_list.h"
#include "command/refusals.h"
#include "command/usage_screen.h"
#include "common/text.h"
#include "console/colours.h"
#include "console/screen.h"
#include "dos/dos.h"
#include "dos/dry_run.h"
#include "host/report_writer.h"
#include "run/lock_wait.h"
#include "run/startup.h"

namespace {

bool IsOption(std::string_view parameter) {
    return !parameter.empty() && parameter.front() == '-';
}

// ---- the table of options ---------------------------------------------------------

// A row of --help: the option's form in magenta and its meaning in light
// cyan, in the usage screen's columns.
struct HelpRow {
    const char* form = nullptr;
    const char* meaning = nullptr;
};

// An option: how it is typed (and its short form, if any), the parameters it
// takes after itself, the rows --help shows for it and what runs it. The
// handler ends the program, but for --dry-run, which comes back with the
// GIVE's command line. typed is the option as the command line has it.
struct Option {
    std::string_view name;
    std::string_view shortName;
    std::string_view parameters;
    HelpRow help[3];
    void (*handler)(const std::string& typed, int argc, char** argv);
};

void TakeHelp(const std::string& typed, int argc, char** argv);
void TakeVersion(const std::string& typed, int argc, char** argv);
void TakeList(const std::string& typed, int argc, char** argv);
void TakeDryRun(const std::string& typed, int argc, char** argv);
void TakeTodayAlone(const std::string& typed, int argc, char** argv);
void TakeNewList(const std::string& typed, int argc, char** argv);
void TakeWait(const std::string& typed, int argc, char** argv);

// Every option, in the order --help shows them. A new option is a row here
// and a handler among those below.
constexpr Option kOptions[] = {
    {"--help", "-h", "", {{"-h, --help", "this screen"}}, TakeHelp},
    {"--version", "", "", {{"--version", "the version, for a bug report"}}, TakeVersion},
    {"--list",
     "",
     "[--json] [--live] [--today DATE]",
     {{"--list", "the file list as a table"},
      {"--list --json", "the file list as JSON Lines"},
      {"--list --live", "the live entries only"}},
     TakeList},
    {"--dry-run",
     "",
     "[--today DATE] FILE LEVEL AREA",
     {{"--dry-run filename level area", "a GIVE that changes nothing"}},
     TakeDryRun},
    {"--today",
     "",
     "DATE",
     {{"--today YYYY-MM-DD", "--list or --dry-run as on that day"}},
     TakeTodayAlone},
    {"--new-list", "", "N", {{"--new-list N", "an empty VANTRELL.SOF of N records"}}, TakeNewList},
    {"--wait",
     "",
     "SECONDS",
     {{"--wait SECONDS ...", "longest wait for a lock; 0: none"}},
     TakeWait},
};
constexpr std::uint8_t kOptionWidth = 31;

const Option* OptionNamed(std::string_view typed) {
    for (const Option& option : kOptions) {
        if (typed == option.name || (!option.shortName.empty() && typed == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

// The option as a refusal of further parameters names it: as typed, then
// the parameters it takes.
Text FormOf(const std::string& typed) {
    const Option* option = OptionNamed(typed);
    if (option == nullptr || option->parameters.empty()) {
        return Text(typed);
    }
    return Text(typed) + " " + Text(option->parameters);
}

[[noreturn]] void ShowHelp() {
    dos::EndQuietlyOnClosedPipe();
    StartRunServices();
    WriteUsageScreen();
    bool first = true;
    for (const Option& option : kOptions) {
        for (const HelpRow& row : option.help) {
            if (row.form == nullptr) {
                break;
            }
            WriteColoured(screenState.ColourMap[kYellow],
                          first ? "Options:     " : "             ");
            WriteColoured(screenState.ColourMap[kMagenta],
                          LeftAlignedText(row.form, kOptionWidth, ' '));
            WriteLineColoured(screenState.ColourMap[kLightCyan], row.meaning);
            first = false;
        }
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
    report::Write(std::string(kHostCommand) + " " + std::string(VersionText().view()));
    report::EndLine();
    dos::EndProgram(0);
}

// ---- --today and --live -------------------------------------------------------------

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
    if (!IsCalendarDate(year, month, day) ||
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

// ---- --wait ---------------------------------------------------------------------------

constexpr std::uint32_t kLongestWait = 86400;

// --wait SECONDS at parameter at: the bound of the run's every wait for a
// lock, 0 to a day; a later one takes the place of an earlier one.
void TakeWaitBound(int at) {
    if (dos::ParamCount() < at + 1) {
        RefuseCommandLine("--wait needs a number of seconds, 0 to 86400");
    }
    const std::string text = dos::ParamStr(at + 1);
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(text) > kLongestWait) {
        RefuseCommandLine("--wait takes a number of seconds from 0 to 86400, not " + Quoted(text));
    }
    SetLockWaitBound(static_cast<std::uint32_t>(std::stoul(text)));
}

// --list, then --json, --live and --today DATE in any order, each at most
// once, and --wait SECONDS, which the view takes as any run does though it
// takes no lock and so never waits.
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
        } else if (parameter == "--wait") {
            TakeWaitBound(at);
            ++at;
        } else {
            RefuseCommandLine("--list takes --json, --live, --today DATE and --wait SECONDS, "
                              "each once, not " +
                              Quoted(parameter));
        }
    }
    ShowFileList(choice);
}

// --dry-run [--today DATE] [--wait SECONDS] FILE LEVEL AREA (the two in
// either order): how many parameters the options take, --dry-run included.
int TakeDryRunOptions() {
    int taken = 1;
    bool today = false;
    for (;;) {
        const std::string parameter = dos::ParamStr(taken + 1);
        if (parameter == "--today" && !today) {
            today = true;
            TakeToday(taken + 1);
        } else if (parameter == "--wait") {
            TakeWaitBound(taken + 1);
        } else {
            return taken;
        }
        taken += 2;
    }
}

// Chosen: an option after the file, the level and the area would be dropped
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

// ---- the handlers -------------------------------------------------------------------

void TakeHelp(const std::string& typed, int, char**) {
    ExpectNoMore(1, FormOf(typed).view());
    ShowHelp();
}

void TakeVersion(const std::string& typed, int, char**) {
    ExpectNoMore(1, FormOf(typed).view());
    ShowVersion();
}

void TakeList(const std::string&, int, char**) {
    dos::EndQuietlyOnClosedPipe();
    TakeListOptions();
}

// The GIVE's command line after the options, its own checks still to come,
// and the file services in their dry run.
void TakeDryRun(const std::string&, int argc, char** argv) {
    const int taken = TakeDryRunOptions();
    dos::SetCommandLine(argc - taken, argv + taken);
    RefuseTrailingOption(1); // on the GIVE's own command line
    dos::dry_run::Start();
}

void TakeTodayAlone(const std::string&, int, char**) {
    RefuseCommandLine("--today goes with --list or --dry-run only; a GIVE is always given on "
                      "the system's date");
}

// --wait SECONDS before the rest: the bound set, the rest is taken as if it
// came alone (a GIVE, --dry-run, --list and the others).
void TakeWait(const std::string&, int argc, char** argv) {
    TakeWaitBound(1);
    dos::SetCommandLine(argc - 2, argv + 2);
    TakeOption(argc - 2, argv + 2);
}

void TakeNewList(const std::string& typed, int, char**) {
    if (dos::ParamCount() < 2) {
        RefuseCommandLine("--new-list needs the number of records, 1 to 65535");
    }
    ExpectNoMore(2, FormOf(typed).view());
    MakeNewList(dos::ParamStr(2));
}

} // namespace

// Chosen: the board's GIVE has no options; these are this host's, for a
// sysop, and a command line without one is a GIVE exactly as the board's.
void TakeOption(int argc, char** argv) {
    const std::string typed = dos::ParamStr(1);
    if (!IsOption(typed)) {
        RefuseTrailingOption(1);
        return;
    }
    // Before anything is opened or written.
    report::Start();
    const Option* option = OptionNamed(typed);
    if (option == nullptr) {
        RefuseCommandLine("unknown option " + Quoted(typed));
    }
    option->handler(typed, argc, argv);
}
