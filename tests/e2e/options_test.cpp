// The options as a sysop uses them: --help, --version, the refusal of
// anything else before any file is touched, a file whose name begins with a
// dash, --new-list, --wait with the others, and standard output that cannot
// be written.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"

namespace {

constexpr const char* kDate = "2026-12-20";

// Nothing of the board is made by a run that only refuses or tells.
void ExpectBoardUntouched(const Board& board) {
    for (const char* name : {"VANTRELL.CFG", "VANTRELL.SOF", "DEBUG.TXT", "FILES", "MESSAGES"}) {
        EXPECT_FALSE(board.Exists(name)) << name;
    }
}

// The exit code of a shell command run in the board directory.
int ShellIn(const Board& board, const std::string& command) {
    int status = std::system(("cd '" + board.directory + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A board with its configuration, an empty list of three records and one
// file in the file directory; answers the list's bytes.
std::string LayOutBoard(Board& board, const std::string& file) {
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/" + file, "data");
    board.MakeFileList(3);
    return board.ReadFile("VANTRELL.SOF");
}

const std::vector<std::string> kOptionRows = {
    "Options:     -h, --help                     this screen",
    "             --version                      the version, for a bug report",
    "             --list                         the file list as a table",
    "             --list --json                  the file list as JSON Lines",
    "             --list --live                  the live entries only",
    "             --json filename level area     the GIVE's outcome as JSON Lines",
    "             --adopt level area [file...]   those files, or every new one",
    "             --dry-run filename level area  a GIVE that changes nothing",
    "             --today YYYY-MM-DD             --list or --dry-run as on that day",
    "             --new-list N                   an empty VANTRELL.SOF of N records",
    "             --wait SECONDS ...             longest wait for a lock; 0: none",
    "             A file whose name begins with - is given as ./-NAME.ZIP",
    "",
};

TEST(Help, ShowsTheUsageScreenThenOneLineForEachOption) {
    Board board;
    for (const char* option : {"--help", "-h"}) {
        RunResult run = board.Run({option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.errors, "");
        // The usage screen as a GIVE without parameters shows it, then the options.
        RunResult usage = board.Run({});
        ASSERT_EQ(run.lines.size(), usage.lines.size() + kOptionRows.size()) << run.output;
        EXPECT_EQ(std::vector<std::string>(
                      run.lines.begin(), run.lines.begin() + static_cast<long>(usage.lines.size())),
                  usage.lines);
        EXPECT_EQ(std::vector<std::string>(run.lines.end() - static_cast<long>(kOptionRows.size()),
                                           run.lines.end()),
                  kOptionRows);
        for (const std::string& line : run.lines) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }
    ExpectBoardUntouched(board);
}

TEST(Version, IsOneLineFromTheProgramsOwnConstants) {
    Board board;
    RunResult run = board.Run({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "brimfold 1.00A (92-11-30-BF)\n");
    EXPECT_EQ(run.errors, "");
    ExpectBoardUntouched(board);
}

TEST(Options, AnythingElseIsRefusedInOneLineBeforeAnyFileIsTouched) {
    Board board;
    const std::vector<std::vector<std::string>> commandLines = {
        {"-x"},
        {"--frobnicate"},
        {"-"},
        {"--HELP"},
        {"--json", "--new-list", "5"},
        {"--adopt", "--list"},
        {"--adopt", "5", "Y", "-X.ZIP"},
        {"--adopt", "--adopt", "5", "Y"},
        {"--adopt", "--today", "2027-01-01", "5", "Y"},
        {"--help", "more"},
        {"-h", "--version"},
        {"--version", "1"},
        {"--list", "--xml"},
        {"--list", "--json", "more"},
        {"--new-list"},
        {"--new-list", "5", "6"},
        {"--new-list", "0"},
        {"--new-list", "65536"},
        {"--new-list", "ten"},
        {"--new-list", "-5"},
        {"--list", "--json", "--json"},
        {"--list", "--live", "--json", "--live"},
        {"--list", "--today"},
        {"--list", "--today", "2027-13-01"},
        {"--list", "--today", "2027-02-29"},
        {"--list", "--today", "1987-12-31"},
        {"--list", "--today", "2077-10-10"},
        {"--list", "--today", "27-01-01"},
        {"--list", "--today", "2027-01-011"},
        {"--list", "--today", "2027-01-01x"},
        {"--list", "--today", "2027-01-01", "--today", "2027-01-02"},
        {"--dry-run", "--today", "2027-1-1", "NEW.ZIP", "5", "Y"},
        {"--today", "2027-01-01"},
        {"--today", "2027-01-01", "NEW.ZIP", "5", "Y"},
        {"--wait"},
        {"--wait", "x"},
        {"--wait", "-1"},
        {"--wait", "86401"},
        {"--wait", "5", "--frobnicate"},
        {"--list", "--wait"},
        {"--dry-run", "--wait", "1.5", "NEW.ZIP", "5", "Y"},
    };
    for (const auto& arguments : commandLines) {
        RunResult run = board.Run(arguments);
        std::string shown = arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : "");
        EXPECT_EQ(run.exitCode, 255) << shown;
        EXPECT_EQ(run.output, "") << shown;
        EXPECT_EQ(run.errors.rfind("brimfold: ", 0), 0u) << shown << ": " << run.errors;
        EXPECT_NE(run.errors.find("brimfold --help"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    }
    ExpectBoardUntouched(board);
}

// Each combination that no run takes has a line of its own, and no line is
// cut, however long the word it names.
TEST(Options, MendedEachRefusalHasItsOwnWordsAndIsNeverCut) {
    Board board;
    const std::string longOption = "--" + std::string(300, 'x');
    const std::string longWord = "-" + std::string(300, 'y');
    struct Case {
        std::vector<std::string> arguments;
        std::string refusal; // between "brimfold: " and the pointer to --help
    };
    const std::vector<Case> cases = {
        {{"-x"}, "unknown option \"-x\""},
        {{longOption}, "unknown option \"" + longOption + "\""},
        {{"--json", "--new-list", "5"},
         "--json goes with --list, a GIVE, --adopt or --dry-run only"},
        {{"--adopt", "--list"}, "--adopt goes with a GIVE or --dry-run only"},
        {{"--json", "--adopt", "--json", "5", "Y"}, "\"--json\" counts once, and was given again"},
        {{"--adopt", "5", "Y", "A.ZIP", "-X.ZIP"},
         "options come first, before the level, area and files, not \"-X.ZIP\" after them"},
        {{"--live", "--dry-run", "NEW.ZIP", "5", "Y"}, "unknown option \"--live\""},
        {{"-h", "--version"}, "-h takes nothing more, not \"--version\""},
        {{"--help", "--wait", "5"}, "--help takes nothing more, not \"--wait\""},
        {{"--new-list", "5", "6"}, "--new-list N takes nothing more, not \"6\""},
        {{"--new-list"}, "--new-list needs the number of records, 1 to 65535"},
        {{"--new-list", "0"}, "--new-list takes a number of records from 1 to 65535, not \"0\""},
        {{"--list", "--json", "--json"},
         "--list takes --json, --live, --today DATE and --wait SECONDS, each once, not \"--json\""},
        {{"--list", longOption},
         "--list takes --json, --live, --today DATE and --wait SECONDS, each once, not \"" +
             longOption + "\""},
        {{"--today", "2027-01-01", "--list", "--today", "2027-01-02"},
         "--list takes --json, --live, --today DATE and --wait SECONDS, each once, not "
         "\"--today\""},
        {{"--list", "--today"}, "--today needs a date, YYYY-MM-DD"},
        {{"--list", "--today", "2077-10-10"},
         "--today takes a date from 1988-01-01 to 2077-10-09 as YYYY-MM-DD, not \"2077-10-10\""},
        {{"--today", "2027-01-01", "NEW.ZIP", "5", "Y"},
         "--today goes with --list or --dry-run only; a GIVE is always given on the system's "
         "date"},
        {{"--today", "2027-01-01", "--help"},
         "--today goes with --list or --dry-run only; a GIVE is always given on the system's "
         "date"},
        {{"--wait"}, "--wait needs a number of seconds, 0 to 86400"},
        {{"--wait", "86401", "--list"},
         "--wait takes a number of seconds from 0 to 86400, not "
         "\"86401\""},
        {{"--dry-run", "--list", "NEW.ZIP", "5", "Y"},
         "--dry-run takes --today DATE, --json, --adopt and --wait SECONDS, then FILE LEVEL AREA, "
         "not \"--list\""},
        {{"--dry-run", "-NEW.ZIP", "5", "Y"},
         "--dry-run takes --today DATE, --json, --adopt and --wait SECONDS, then FILE LEVEL AREA, "
         "not "
         "\"-NEW.ZIP\""},
        {{"NEW.ZIP", "5", "Y", longWord},
         "options come first, before the file, level and area, not \"" + longWord +
             "\" after them"},
        {{"NEW.ZIP", longWord, "Y"},
         "options come first, before the file, level and area, not \"" + longWord +
             "\" as the level"},
    };
    for (const Case& c : cases) {
        RunResult run = board.Run(c.arguments);
        EXPECT_EQ(run.exitCode, 255) << c.refusal;
        EXPECT_EQ(run.output, "") << c.refusal;
        EXPECT_EQ(run.errors, "brimfold: " + c.refusal + " (brimfold --help lists the options)\n");
    }
    ExpectBoardUntouched(board);
}

// Mended: the options come in any order before FILE LEVEL AREA, and each
// order is the same run.
TEST(Options, MendedOptionsComeInAnyOrderBeforeTheFile) {
    Board board;
    const std::string list = LayOutBoard(board, "NEW.ZIP");
    const std::vector<std::vector<std::vector<std::string>>> sameRuns = {
        {{"--dry-run", "--today", "2027-01-09", "NEW.ZIP", "5", "Y"},
         {"--today", "2027-01-09", "--dry-run", "NEW.ZIP", "5", "Y"},
         {"--wait", "5", "--dry-run", "--today", "2027-01-09", "NEW.ZIP", "5", "Y"},
         {"--today", "2027-01-09", "--wait", "5", "--dry-run", "--wait", "6", "NEW.ZIP", "5", "Y"}},
        {{"--list", "--json", "--live", "--today", "2027-01-09"},
         {"--json", "--today", "2027-01-09", "--list", "--live"},
         {"--live", "--wait", "0", "--json", "--list", "--today", "2027-01-09"}},
    };
    for (const auto& runs : sameRuns) {
        RunResult first = board.Run(runs[0], {.date = kDate});
        EXPECT_EQ(first.exitCode, 0) << first.errors;
        EXPECT_NE(first.output.find("2027-01-09"), std::string::npos) << first.output;
        for (const auto& arguments : runs) {
            RunResult run = board.Run(arguments, {.date = kDate});
            EXPECT_EQ(run.exitCode, first.exitCode) << arguments[0] << " " << arguments[1];
            EXPECT_EQ(run.output, first.output) << arguments[0] << " " << arguments[1];
            EXPECT_EQ(run.errors, first.errors);
        }
    }
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);
}

// Mended: after "--" nothing is an option, so a file whose name begins with a
// dash is given as it is named; a word after the area that begins with a
// dash is still refused, since a trailing --dry-run would otherwise make a
// real GIVE of the run.
TEST(Options, MendedAfterTwoDashesNothingIsAnOption) {
    Board board;
    const std::string list = LayOutBoard(board, "-DASH.ZIP");

    RunResult dry = board.Run({"--dry-run", "--", "-DASH.ZIP", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(dry.exitCode, 0) << dry.output << dry.errors;
    EXPECT_EQ(dry.lines.back(), "  written slot 1: -DASH.ZIP, level 5, area Y, added 2026-12-20");
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);

    RunResult trailing =
        board.Run({"--wait", "5", "--", "-dash.zip", "5", "Y", "--dry-run"}, {.date = kDate});
    EXPECT_EQ(trailing.exitCode, 255);
    EXPECT_EQ(trailing.errors.rfind("brimfold: options come first, ", 0), 0u) << trailing.errors;
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);

    RunResult give =
        board.Run({"--wait", "5", "--", "-dash.zip", "5", "Y", "EXTRA"}, {.date = kDate});
    EXPECT_EQ(give.exitCode, 0) << give.output << give.errors;
    EXPECT_EQ(give.lines.back(), "File placed on file list.");
    EXPECT_EQ(board.ReadRecord(1).substr(0, 6), std::string("\x05-DASH"));

    // A view takes no word after it, "--" neither.
    RunResult view = board.Run({"--list", "--"});
    EXPECT_EQ(view.exitCode, 255);
    EXPECT_EQ(view.errors.rfind("brimfold: --list takes ", 0), 0u) << view.errors;
}

// An option after FILE LEVEL AREA would otherwise be dropped: a trailing
// --dry-run would make a real GIVE of the run, here one that evicts an old
// entry and deletes its files. Such a command line is refused in one line
// before any file is touched; a fourth word that is no option is still
// ignored.
TEST(Options, ChosenAnOptionAfterTheFileLevelAndAreaIsRefusedBeforeAnyFileIsTouched) {
    Board board;
    constexpr std::int16_t kToday = DayOf(2026, 12, 20);
    board.WriteConfig(ConfigBytes(1));
    board.MakeDirectory("FILES");
    for (const char* name : {"OLD.ZIP", "OLD.S-D", "NEW.ZIP"}) {
        board.WriteFile(std::string("FILES/") + name, name);
    }
    PutList(board, {{"OLD", "ZIP", "OLD", "JOE", kToday - 100, 1, kToday - 90, 2, 'A'}});
    const std::string list = board.ReadFile("VANTRELL.SOF");
    const std::vector<std::vector<std::string>> commandLines = {
        {"NEW.ZIP", "5", "Y", "--dry-run"},
        {"NEW.ZIP", "5", "Y", "--help"},
        {"NEW.ZIP", "5", "Y", "-h"},
        {"NEW.ZIP", "5", "Y", "--list"},
        {"NEW.ZIP", "5", "Y", "-x"},
        {"NEW.ZIP", "5", "Y", "EXTRA", "--dry-run"},
        {"--dry-run", "NEW.ZIP", "5", "Y", "--x"},
        {"NEW.ZIP", "5", "Y", "--wait", "5"},
    };
    for (const auto& arguments : commandLines) {
        std::string shown;
        for (const std::string& word : arguments) {
            shown += " " + word;
        }
        RunResult run = board.Run(arguments, {.date = kDate});
        EXPECT_EQ(run.exitCode, 255) << shown << run.output;
        EXPECT_EQ(run.output, "") << shown;
        EXPECT_EQ(run.errors.rfind("brimfold: options come first", 0), 0u) << shown << run.errors;
        EXPECT_NE(run.errors.find("brimfold --help"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list) << shown;
        EXPECT_TRUE(board.Exists("FILES/OLD.ZIP")) << shown;
        EXPECT_TRUE(board.Exists("FILES/OLD.S-D")) << shown;
        EXPECT_FALSE(board.Exists("DEBUG.TXT")) << shown;
    }

    RunResult give = board.Run({"NEW.ZIP", "5", "Y", "EXTRA"}, {.date = kDate});
    EXPECT_EQ(give.exitCode, 0) << give.output << give.errors;
    EXPECT_EQ(give.lines.back(), "File placed on file list.");
    EXPECT_EQ(board.ReadRecord(1).substr(0, 4), std::string("\x03NEW"));
    EXPECT_FALSE(board.Exists("FILES/OLD.ZIP"));
}

// --wait stands in front of a GIVE or an option, after --dry-run (with
// --today in either order) and among the options of --list, which takes no
// lock: with the list's lock held elsewhere, --wait 0 ends a dry run at
// once and leaves the view as it is.
TEST(Options, ChosenWaitGoesWithAGiveADryRunAndTheList) {
    Board board;
    const std::string list = LayOutBoard(board, "NEW.ZIP");
    int holder = ::open(board.Path("VANTRELL.SOF").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"--wait", "0", "NEW.ZIP", "5", "Y"}, 255},
        {{"--wait", "0", "--dry-run", "NEW.ZIP", "5", "Y"}, 255},
        {{"--dry-run", "--wait", "0", "NEW.ZIP", "5", "Y"}, 255},
        {{"--dry-run", "--wait", "9", "--today", "2026-12-20", "--wait", "0", "NEW.ZIP", "5", "Y"},
         255},
        {{"--wait", "0", "--list"}, 0},
        {{"--list", "--live", "--wait", "0"}, 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& word : c.arguments) {
            shown += " " + word;
        }
        RunResult run = board.Run(c.arguments, {.date = kDate, .timeoutSeconds = 20});
        EXPECT_EQ(run.exitCode, c.exitCode) << shown << run.output << run.errors;
        if (c.exitCode == 255) {
            const std::string held =
                "brimfold: the file list is held by process " + std::to_string(::getpid()) + " (";
            const std::string told = "; nothing changed (--wait 0)\n";
            EXPECT_EQ(run.errors.rfind(held, 0), 0u) << shown << run.errors;
            EXPECT_EQ(run.errors.find(told), run.errors.size() - told.size()) << run.errors;
        }
    }
    ::close(holder);
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);
    RunResult dryRun =
        board.Run({"--dry-run", "--today", "2026-12-20", "--wait", "0", "NEW.ZIP", "5", "Y"});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.output << dryRun.errors;
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);
}

TEST(Options, AFileWhoseNameBeginsWithADashIsGivenWithADirectoryPart) {
    Board board;
    board.WriteConfig(ConfigBytes());
    board.MakeFileList(3);
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/-DASH.ZIP", "data");
    RunResult run = board.Run({"./-dash.zip", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.lines.back(), "File placed on file list.");
    EXPECT_EQ(board.ReadRecord(1).substr(0, 6), std::string("\x05-DASH"));
}

// ---- --new-list ---------------------------------------------------------------------

TEST(NewList, MakesAnEmptyListOfNRecordsThatAGiveUses) {
    Board board;
    RunResult run = board.Run({"--new-list", "500"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << run.output;
    EXPECT_NE(run.lines[0].find("500 empty records"), std::string::npos) << run.lines[0];
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), std::string(500 * kListRecordSize, '\0'));
    EXPECT_FALSE(board.Exists("VANTRELL.CFG"));

    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    EXPECT_EQ(board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate}).exitCode, 0);
    EXPECT_EQ(board.ReadRecord(1).substr(0, 4), std::string("\x03NEW"));

    Board one;
    run = one.Run({"--new-list", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << run.output;
    EXPECT_NE(run.lines[0].find(": 1 empty record of 51 bytes."), std::string::npos)
        << run.lines[0];
}

TEST(NewList, NeverReplacesWhatHasTheName) {
    Board board;
    const std::string list = EntryBytes({"KEEP", "ZIP", "KEEP", "JOE", 100, 0, 0, 5, 'A'});
    board.WriteFile("vantrell.sof", list); // the name is found whatever its case
    RunResult run = board.Run({"--new-list", "10"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.errors.find("exists already"), std::string::npos) << run.errors;
    EXPECT_EQ(board.ReadFile("vantrell.sof"), list);
    EXPECT_FALSE(board.Exists("VANTRELL.SOF"));

    Board linked;
    ASSERT_EQ(
        ::symlink((linked.directory + "/TARGET").c_str(), linked.Path("VANTRELL.SOF").c_str()), 0);
    EXPECT_EQ(linked.Run({"--new-list", "10"}).exitCode, 255);
    EXPECT_FALSE(linked.Exists("TARGET")); // never created through the link
}

TEST(NewList, OfTwentyRunsAtOnceExactlyOneMakesTheList) {
    Board board;
    std::vector<RunResult> runs(20);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        threads.emplace_back([&, i] { runs[i] = board.Run({"--new-list", "100"}); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    int made = 0;
    for (const RunResult& run : runs) {
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 255) << run.exitCode << run.errors;
        made += run.exitCode == 0 ? 1 : 0;
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), std::string(100 * kListRecordSize, '\0'));
}

TEST(NewList, KilledAtAnyPointLeavesNoListOrAWholeOne) {
    Board board;
    const std::string whole(65535 * kListRecordSize, '\0');
    for (int round = 0; round < 12; ++round) {
        // From before the start to after the end of a run.
        std::string delay = "0.00" + std::to_string(round % 10) + std::to_string(round);
        ShellIn(board, "timeout -s KILL " + delay + " ./brimfold --new-list 65535 >/dev/null 2>&1");
        if (board.Exists("VANTRELL.SOF")) {
            EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), whole) << "killed after " << delay << " s";
            std::remove(board.Path("VANTRELL.SOF").c_str());
        }
        // The history of a run that made the list tells it.
        std::remove(board.Path("BRIMFOLD.LOG").c_str());
        EXPECT_EQ(ShellIn(board, "test \"$(ls -A)\" = brimfold"), 0) << "round " << round;
    }
}

TEST(NewList, AFullDiskLeavesNoFileBehind) {
    if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0) {
        GTEST_SKIP() << "a small file system of its own needs root and unshare";
    }
    Board board;
    board.MakeDirectory("full");
    // A file system of its own, filled up but for 256 KiB: the program's copy
    // fits, 65,535 records (3.3 MB) do not.
    std::string script =
        "unshare -m sh -c 'mount -t tmpfs -o size=64m tmpfs full && cp brimfold full/ && "
        "{ dd if=/dev/zero of=full/.filler bs=64k 2>/dev/null; truncate -s -256K full/.filler; } "
        "&& full/brimfold --new-list 65535 2>full-errors.txt; echo $? > code.txt; "
        "ls -A full > left.txt'";
    ShellIn(board, script);
    EXPECT_EQ(board.ReadFile("code.txt"), "255\n") << board.ReadFile("full-errors.txt");
    EXPECT_NE(board.ReadFile("full-errors.txt").find("Disk is full"), std::string::npos)
        << board.ReadFile("full-errors.txt");
    EXPECT_EQ(board.ReadFile("left.txt"), ".filler\nbrimfold\n");
}

// A file size limit below the list's size is a failed write like a full
// disk: the message and exit code 255, not an end by SIGXFSZ, and nothing
// left behind.
TEST(NewList, ChosenAFileSizeLimitEndsWithItsErrorAndLeavesNothing) {
    Board board;
    RunResult run = board.Run({"--new-list", "1000"}, {.wrapper = {"prlimit", "--fsize=4096"}});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 255) << run.errors;
    EXPECT_EQ(run.errors.rfind("brimfold: Can not make ", 0), 0u) << run.errors;
    EXPECT_EQ(ShellIn(board, "test \"$(ls -A)\" = brimfold"), 0);
}

// The list is made before its line is written: a standard output that fails
// then is told on standard error, and the exit code is the outcome's.
TEST(NewList, ChosenAFailedLineAfterTheListIsMadeLeavesTheExitCode0) {
    Board board;
    EXPECT_EQ(ShellIn(board, "./brimfold --new-list 10 >/dev/full 2>errors.txt"), 0);
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), std::string(10 * kListRecordSize, '\0'));
    const std::string errors = board.ReadFile("errors.txt");
    EXPECT_EQ(errors.rfind("brimfold: standard output could not be written", 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
}

// ---- standard output -----------------------------------------------------------------

TEST(StandardOutput, AFailedWriteEndsWithTheRunTimeErrorOfItsErrno) {
    Board board;
    board.WriteConfig(ConfigBytes());
    board.MakeFileList(2000);
    const std::string list = board.ReadFile("VANTRELL.SOF");
    // A full device: ENOSPC, the DOS error 101.
    for (const char* option : {"--version", "--list"}) {
        std::string command = "./brimfold " + std::string(option) + " >/dev/full 2>errors.txt";
        EXPECT_EQ(ShellIn(board, command), 101) << option;
        EXPECT_EQ(board.ReadFile("errors.txt"), "Runtime error 101: Disk write error.\n");
    }
    // A pipe whose reader has gone: for --dry-run, which takes the list's
    // lock as a GIVE does, EPIPE is a run-time error like any other.
    const std::string closedPipe =
        "python3 -c 'import os, subprocess, sys; r, w = os.pipe(); os.close(r); "
        "sys.exit(subprocess.run(sys.argv[1:], stdout=w, stderr=open(\"errors.txt\", \"w\"))"
        ".returncode)' ./brimfold ";
    EXPECT_EQ(ShellIn(board, closedPipe + "--dry-run NEW.ZIP 5 Y"), 162);
    EXPECT_EQ(board.ReadFile("errors.txt"), "Runtime error 162: Hardware failure.\n");
    // Standard streams closed: nothing to write to, nothing else harmed.
    EXPECT_EQ(ShellIn(board, "./brimfold --list >&- 2>&- <&-"), 0);
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);
    EXPECT_FALSE(board.Exists("DEBUG.TXT"));
}

// The views that only show the board end at once when their reader goes
// away, as cat and git do: by SIGPIPE (141 in a shell), without a message.
TEST(StandardOutput, ChosenAViewWhoseReaderGoesAwayEndsAtOnceBySigpipe) {
    Board board;
    board.WriteConfig(ConfigBytes());
    board.MakeFileList(2000);
    const std::string list = board.ReadFile("VANTRELL.SOF");
    // The reader closed before the run: python3 reports a death by signal N as -N.
    const std::string closedPipe =
        "python3 -c 'import os, subprocess, sys; r, w = os.pipe(); os.close(r); "
        "sys.exit(-subprocess.run(sys.argv[1:], stdout=w, stderr=open(\"errors.txt\", \"w\"))"
        ".returncode)' ./brimfold ";
    for (const char* option : {"--list", "--list --json", "--help", "-h", "--version"}) {
        EXPECT_EQ(ShellIn(board, closedPipe + option), SIGPIPE) << option;
        EXPECT_EQ(board.ReadFile("errors.txt"), "") << option;
    }
    // A reader that goes away after the first line, as head does.
    EXPECT_EQ(ShellIn(board, "bash -c './brimfold --list | head -1 >/dev/null 2>&1; "
                             "exit ${PIPESTATUS[0]}' 2>errors.txt"),
              128 + SIGPIPE);
    EXPECT_EQ(board.ReadFile("errors.txt"), "");
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);
    EXPECT_FALSE(board.Exists("DEBUG.TXT"));
}

} // namespace
