// The command line read once into the run's request: the table of options,
// each bound to its field, and what goes with what.
#include "command/run_request.h"

#include <string>
#include <string_view>

#include "command/file_list_entry.h"
#include "command/new_list.h"
#include "command/refusals.h"
#include "dos/cp437.h"

namespace {

// ---- the table of options ---------------------------------------------------------

// The runs an option goes with, a dry run counted apart from the GIVE.
enum Runs : std::uint8_t {
    kGive = 1,
    kDryRun = 2,
    kList = 4,
    kNewList = 8,
    kHelp = 16,
    kVersion = 32,
    kEveryRun = 63,
};

// An option: how it is typed (and its short form, if any); the word it
// takes after itself, as its refusals name it, and the refusal of that
// word's absence; the run it names (one of Runs; 0 for an option that
// names none), with what may follow it as the refusal of anything else
// says, and whether options may follow it at all; the runs that an option
// of no run of its own goes with, the refusal of it without one of them
// (none: it is unknown there), and whether it is taken only once; its rows
// of --help; and what it sets.
struct Option {
    std::string_view name = {};
    std::string_view shortName = {};
    std::string_view wordName = {};
    std::string_view needs = {};
    std::uint8_t names = 0;
    std::string_view takes = {};
    bool optionsFollow = false;
    std::uint8_t goesWith = 0;
    std::string_view withoutItsRuns = {};
    bool once = false;
    HelpRow help[3] = {};
    void (*take)(RunRequest& request, std::string_view word) = nullptr;
};

dos::Date DateOfOption(std::string_view text);
std::uint32_t SecondsOfOption(std::string_view text);
std::uint32_t RecordsOfOption(std::string_view text);

// Every option, in the order --help shows them. A new option is a row here:
// the field of RunRequest it sets, and the runs it goes with.
constexpr Option kOptions[] = {
    {.name = "--help",
     .shortName = "-h",
     .names = kHelp,
     .takes = "nothing more",
     .help = {{"-h, --help", "this screen"}},
     .take = [](RunRequest& request, std::string_view) { request.mode = RunMode::help; }},
    {.name = "--version",
     .names = kVersion,
     .takes = "nothing more",
     .help = {{"--version", "the version, for a bug report"}},
     .take = [](RunRequest& request, std::string_view) { request.mode = RunMode::version; }},
    {.name = "--list",
     .names = kList,
     .takes = "--json, --live, --today DATE and --wait SECONDS, each once",
     .optionsFollow = true,
     .help = {{"--list", "the file list as a table"},
              {"--list --json", "the file list as JSON Lines"},
              {"--list --live", "the live entries only"}},
     .take = [](RunRequest& request, std::string_view) { request.mode = RunMode::list; }},
    {.name = "--json",
     .goesWith = kList | kGive | kDryRun,
     .withoutItsRuns = "--json goes with --list, a GIVE, --adopt or --dry-run only",
     .once = true,
     .help = {{"--json filename level area", "the GIVE's outcome as JSON Lines"}},
     .take = [](RunRequest& request, std::string_view) { request.json = true; }},
    {.name = "--live",
     .goesWith = kList,
     .once = true,
     .take = [](RunRequest& request, std::string_view) { request.live = true; }},
    {.name = "--adopt",
     .goesWith = kGive | kDryRun,
     .withoutItsRuns = "--adopt goes with a GIVE or --dry-run only",
     .once = true,
     .help = {{"--adopt level area [file...]", "those files, or every new one"}},
     .take = [](RunRequest& request, std::string_view) { request.adopt = true; }},
    {.name = "--dry-run",
     .names = kDryRun,
     .takes = "--today DATE, --json, --adopt and --wait SECONDS, then FILE LEVEL AREA",
     .optionsFollow = true,
     .help = {{"--dry-run filename level area", "a GIVE that changes nothing"}},
     .take = [](RunRequest& request, std::string_view) { request.dryRun = true; }},
    {.name = "--today",
     .wordName = "DATE",
     .needs = "--today needs a date, YYYY-MM-DD",
     .goesWith = kList | kDryRun,
     .withoutItsRuns = "--today goes with --list or --dry-run only; a GIVE is always given on the "
                       "system's date",
     .once = true,
     .help = {{"--today YYYY-MM-DD", "--list or --dry-run as on that day"}},
     .take = [](RunRequest& request,
                std::string_view word) { request.today = DateOfOption(word); }},
    {.name = "--new-list",
     .wordName = "N",
     .needs = "--new-list needs the number of records, 1 to 65535",
     .names = kNewList,
     .takes = "nothing more",
     .help = {{"--new-list N", "an empty VANTRELL.SOF of N records"}},
     .take =
         [](RunRequest& request, std::string_view word) {
             request.mode = RunMode::newList;
             request.newListSize = RecordsOfOption(word);
         }},
    {.name = "--wait",
     .wordName = "SECONDS",
     .needs = "--wait needs a number of seconds, 0 to 86400",
     .goesWith = kEveryRun,
     .help = {{"--wait SECONDS ...", "longest wait for a lock; 0: none"}},
     .take = [](RunRequest& request,
                std::string_view word) { request.waitBound = SecondsOfOption(word); }},
};

const Option* OptionNamed(std::string_view typed) {
    for (const Option& option : kOptions) {
        if (typed == option.name || (!option.shortName.empty() && typed == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

bool IsOption(std::string_view word) {
    return !word.empty() && word.front() == '-';
}

// ---- the words of options -------------------------------------------------------------

// A day of the calendar written YYYY-MM-DD (29 February in a leap year
// too), within the calendar of the list.
dos::Date DateOfOption(std::string_view text) {
    auto refuse = [&text]() {
        RefuseCommandLine("--today takes a date from " + ListCalendarText() +
                          " as YYYY-MM-DD, not " + Quoted(text));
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

constexpr std::uint32_t kLongestWait = 86400;

// The bound of the run's every wait for a lock: 0 to a day.
std::uint32_t SecondsOfOption(std::string_view text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoul(std::string(text)) > kLongestWait) {
        RefuseCommandLine("--wait takes a number of seconds from 0 to 86400, not " + Quoted(text));
    }
    return static_cast<std::uint32_t>(std::stoul(std::string(text)));
}

std::uint32_t RecordsOfOption(std::string_view text) {
    const std::optional<std::uint32_t> count = NewListSize(text);
    if (!count) {
        RefuseCommandLine("--new-list takes a number of records from 1 to 65535, not " +
                          Quoted(text));
    }
    return *count;
}

// ---- the reading ------------------------------------------------------------------------

// A word of the command line: as the host gave it (UTF-8) and as the
// program reads it (CP437, a character the code page lacks as '?').
struct Word {
    std::string host;
    std::string cp437;
};

// An option as the command line gives it: as typed, with the word after it
// when it takes one (none when the command line ends first).
struct Taken {
    const Option* option = nullptr;
    std::string typed;
    std::optional<std::string> word;
};

// The reading so far: the option that names the run, once it has come; the
// options before it, whose fit waits for it; and the options given.
struct Reading {
    RunRequest request;
    std::optional<Taken> run;
    std::vector<Taken> before;
    std::vector<const Option*> given;
};

std::uint8_t RunOf(const Reading& reading) {
    return reading.run ? reading.run->option->names : std::uint8_t{kGive};
}

// Before the run's own option, "--" ends the options of a GIVE; a view takes
// no further word at all.
bool TakesGiveWords(const Reading& reading) {
    return (RunOf(reading) & (kGive | kDryRun)) != 0;
}

bool WasGiven(const Reading& reading, const Option* option) {
    for (const Option* given : reading.given) {
        if (given == option) {
            return true;
        }
    }
    return false;
}

// ---- what goes with what --------------------------------------------------------------
//
// Every combination of the command line that no run takes is refused here,
// each with a line of its own.

// An option after the one that names the run: one that the run takes after
// itself, given for the first time if it counts once. --help, --version and
// --new-list take nothing after them; before them, --wait.
bool FollowsTheRun(const Reading& reading, const Option* option) {
    return option != nullptr && reading.run->option->optionsFollow &&
           (option->goesWith & RunOf(reading)) != 0 && !(option->once && WasGiven(reading, option));
}

// A word after the option that names the run, and that the run does not take
// there: what the run takes, and the word.
[[noreturn]] void RefuseAfterTheRun(const Taken& run, std::string_view word) {
    std::string form = run.typed;
    if (!run.option->wordName.empty()) {
        form += " " + std::string(run.option->wordName);
    }
    RefuseCommandLine(form + " takes " + std::string(run.option->takes) + ", not " + Quoted(word));
}

// An option before the one that names the run, which that run does not take:
// --today says which runs take it, and --json or --live is unknown to any
// run but --list.
[[noreturn]] void RefuseBeforeTheRun(const Taken& taken) {
    if (!taken.option->withoutItsRuns.empty()) {
        RefuseCommandLine(taken.option->withoutItsRuns);
    }
    RefuseCommandLine("unknown option " + Quoted(taken.typed));
}

// The option's word, and what it sets.
void TakeWord(Reading& reading, const Taken& taken) {
    if (!taken.option->wordName.empty() && !taken.word) {
        RefuseCommandLine(taken.option->needs);
    }
    reading.given.push_back(taken.option);
    taken.option->take(reading.request, taken.word.value_or(std::string()));
}

// The options before the run's own, now that the run is known: each that
// the run takes, in their order.
void TakeTheOptionsBefore(Reading& reading) {
    for (const Taken& taken : reading.before) {
        if ((taken.option->goesWith & RunOf(reading)) == 0) {
            RefuseBeforeTheRun(taken);
        }
        if (taken.option->once && WasGiven(reading, taken.option)) {
            if (!reading.run) {
                RefuseCommandLine(Quoted(taken.typed) + " counts once, and was given again");
            }
            RefuseAfterTheRun(*reading.run, taken.typed);
        }
        TakeWord(reading, taken);
    }
    reading.before.clear();
}

// One option of the command line.
void TakeOption(Reading& reading, const Taken& taken) {
    const Option& option = *taken.option;
    if (option.names != 0) {
        reading.run = taken;
        TakeTheOptionsBefore(reading);
    } else if (reading.run || option.goesWith == kEveryRun) {
        TakeWord(reading, taken);
    } else {
        reading.before.push_back(taken);
    }
}

// Chosen: an option after the file, the level and the area would be dropped
// without a word, and a trailing --dry-run would make a real GIVE of the
// run; such a command line is refused before any file is touched, after
// "--" too (such a word would be ignored there, and the one who typed it
// meant the option). A further word that is no option is still ignored, as
// the board's programs expect.
void RefuseOptionsAfterTheArea(const std::vector<Word>& afterArea, std::string_view words,
                               bool onlyOptionsOfTheProgram = false) {
    for (const Word& word : afterArea) {
        if (onlyOptionsOfTheProgram ? OptionNamed(word.cp437) != nullptr : IsOption(word.cp437)) {
            RefuseCommandLine("options come first, before " + std::string(words) + ", not " +
                              Quoted(word.cp437) + " after them");
        }
    }
}

// --adopt's words: LEVEL AREA and the files after them. Chosen: a file
// whose name begins with "-" is given with a directory part, as for a GIVE,
// or after "--", where only a word that is one of the program's options is
// refused (a trailing --dry-run would make a real adoption of the files).
void TakeAdoptWords(RunRequest& request, const std::vector<Word>& words, bool afterDashes) {
    if (words.size() < 2) {
        return;
    }
    RefuseOptionsAfterTheArea(std::vector<Word>(words.begin() + 2, words.end()),
                              "the level, area and files", afterDashes);
    request.giveWords = true;
    request.level = words[0].host;
    request.area = words[1].host;
    for (auto word = words.begin() + 2; word != words.end(); ++word) {
        request.files.push_back(word->host);
    }
}

// The GIVE's own words: FILE LEVEL AREA and what follows them.
void TakeGiveWords(RunRequest& request, const std::vector<Word>& words, bool afterDashes) {
    if (request.adopt) {
        TakeAdoptWords(request, words, afterDashes);
        return;
    }
    if (words.size() < 3) {
        return;
    }
    const std::vector<Word> afterArea(words.begin() + 3, words.end());
    RefuseOptionsAfterTheArea(afterArea, "the file, level and area");
    request.giveWords = true;
    request.files = {words[0].host};
    request.level = words[1].host;
    request.area = words[2].host;
    for (const Word& word : afterArea) {
        request.wordsAfterArea.push_back(word.host);
    }
}

std::vector<Word> WordsOf(int argc, char** argv) {
    std::vector<Word> words;
    for (int i = 1; i < argc; ++i) {
        words.push_back({argv[i], dos::Utf8ToCp437(argv[i])});
    }
    return words;
}

} // namespace

// Chosen: the board's GIVE has no options; these are this host's, for a
// sysop, and a command line without one is a GIVE exactly as the board's. A
// word before the GIVE's file that begins with "-" is always an option, so
// a file whose name begins with "-" is given with a directory part
// (./-NAME.ZIP) or after "--".
RunRequest ReadRunRequest(int argc, char** argv) {
    const std::vector<Word> words = WordsOf(argc, argv);
    Reading reading;
    std::size_t at = 0;
    bool afterDashes = false;
    for (; at < words.size() && IsOption(words[at].cp437); ++at) {
        const std::string& typed = words[at].cp437;
        if (typed == "--" && TakesGiveWords(reading)) {
            afterDashes = true;
            ++at;
            break;
        }
        const Option* option = OptionNamed(typed);
        if (reading.run && !FollowsTheRun(reading, option)) {
            RefuseAfterTheRun(*reading.run, typed);
        }
        if (option == nullptr) {
            RefuseCommandLine("unknown option " + Quoted(typed));
        }
        Taken taken{option, typed, std::nullopt};
        if (!option->wordName.empty() && at + 1 < words.size()) {
            taken.word = words[++at].cp437;
        }
        TakeOption(reading, taken);
    }
    const std::vector<Word> rest(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
    TakeTheOptionsBefore(reading);
    if (!TakesGiveWords(reading) && !rest.empty()) {
        RefuseAfterTheRun(*reading.run, rest.front().cp437);
    }
    if (reading.run) {
        TakeWord(reading, *reading.run);
    }
    TakeGiveWords(reading.request, rest, afterDashes);
    return reading.request;
}

dos::Date TodayOf(const RunRequest& request) {
    return request.today ? *request.today : dos::GetDate();
}

std::vector<HelpRow> OptionHelpRows() {
    std::vector<HelpRow> rows;
    for (const Option& option : kOptions) {
        for (const HelpRow& row : option.help) {
            if (row.form != nullptr) {
                rows.push_back(row);
            }
        }
    }
    return rows;
}
