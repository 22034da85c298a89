// --dry-run FILE LEVEL AREA: the GIVE with its own lines and exit codes,
// nothing written or deleted, then an account that matches what the GIVE
// itself then does.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"

namespace {

// An entry's file name as the account tells it: NAME.EXT.
std::string EntryName(const ListEntry& entry) {
    // An entry without an extension gets no trailing dot: THREE with ZIP gives THREE.ZIP, THREE
    // with an empty extension gives THREE.
    return entry.name + (entry.extension.empty() ? "" : "." + entry.extension);
}

// Each run that depends on the day is given this date, and kToday below is the same day as a list
// day number. The two must change together, and with them the dates spelled out in the expected
// accounts.
constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);

// Both texts begin with "Dry run:", the mark by which GiveLines and Account split the output. A
// change of that beginning has to be made in the two helpers as well.
const std::string kNothing =
    "Dry run: nothing was written or deleted; a GIVE would change nothing.";
const std::string kWouldHave = "Dry run: nothing was written or deleted. A GIVE would have:";

// A full list of three: record 2 is old and unused, its files unshared, so
// a GIVE of a new name evicts it.
class DryRun : public ::testing::Test {
  protected:
    // Besides running before each test, this is called again for every case of
    // TellsTheFilesAnEvictionWouldKeepAndWhy, so it has to restore the list and these files on a
    // board that a GIVE has already changed.
    void SetUp() override {
        board.WriteConfig(ConfigBytes(3));
        board.MakeDirectory("FILES");
        for (const char* name :
             {"KEEP.ZIP", "KEEP.S-D", "THREE.ZIP", "THREE.S-D", "NEW.ZIP", "FRESH.ZIP"}) {
            board.WriteFile(std::string("FILES/") + name, name);
        }
        // Only slot 2 can be evicted: slots 1 and 3 were added today and yesterday, slot 2 100
        // days ago with its last download 40 days ago. Slot 3 holds NEW.ARC while the upload is
        // NEW.ZIP, so giving NEW.ZIP is a renewal under another extension, and FRESH.ZIP is the
        // name that is not on the list.
        PutList(board, {
                           {"KEEP", "ZIP", "KEEP", "JOE", kToday, 2, kToday, 2, 'A'},
                           {"THREE", "ZIP", "THREE", "ANN", kToday - 100, 4, kToday - 40, 2, 'A'},
                           {"NEW", "ARC", "NEW", "BOB", kToday - 1, 9, kToday - 1, 3, 'B'},
                       });
    }

    // The dry run, checked to change nothing: the list, the files, and no
    // DEBUG.TXT or configuration.
    RunResult DryRunOf(const std::vector<std::string>& give) {
        // Both files are read before the run, as the comparison is with the board as the caller
        // left it, not as SetUp made it.
        std::string list = board.ReadFile("VANTRELL.SOF");
        std::string config = board.ReadFile("VANTRELL.CFG");
        std::vector<std::string> arguments = {"--dry-run"};
        arguments.insert(arguments.end(), give.begin(), give.end());
        RunResult run = board.Run(arguments, {.date = kDate});
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list);
        EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), config);
        // The caller must have these five files in place and no DEBUG.TXT on the board, or the
        // checks fail whatever the dry run did.
        for (const char* name : {"KEEP.ZIP", "KEEP.S-D", "THREE.ZIP", "THREE.S-D", "NEW.ZIP"}) {
            EXPECT_TRUE(board.Exists(std::string("FILES/") + name)) << name;
        }
        EXPECT_FALSE(board.Exists("DEBUG.TXT"));
        return run;
    }

    // The GIVE's own lines: what the dry run shows before its account.
    static std::vector<std::string> GiveLines(const RunResult& run) {
        std::vector<std::string> lines;
        for (const std::string& line : run.lines) {
            // rfind with position 0 can match only at the start of the line, so a "Dry run:"
            // further along does not end the GIVE's part. Without an account, all lines are
            // returned.
            if (line.rfind("Dry run:", 0) == 0) {
                break;
            }
            lines.push_back(line);
        }
        return lines;
    }

    static std::vector<std::string> Account(const RunResult& run) {
        std::vector<std::string> lines;
        bool inAccount = false;
        for (const std::string& line : run.lines) {
            // Once set, the flag stays set: the account is its heading and everything after it,
            // and is empty when there is no heading.
            inAccount = inAccount || line.rfind("Dry run:", 0) == 0;
            if (inAccount) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // GoogleTest builds a new fixture object for each test, so no test sees the board of another;
    // loops inside one test do share it.
    Board board;
};

TEST_F(DryRun, OfAnEvictionDeletesNothingAndTellsWhatTheGiveThenDoes) {
    // The dry run has to come first, as the GIVE below changes the list and deletes the files that
    // the account tells of.
    RunResult dry = DryRunOf({"FRESH.ZIP", "5", "Y"});
    EXPECT_EQ(dry.exitCode, 0) << dry.output << dry.errors;
    // The dates follow from kToday, 20 December 2026: 100 days earlier is 11 September, 40 days
    // earlier is 10 November. The deletions stand between the evicted entry and the one written
    // into its slot.
    EXPECT_EQ(Account(dry), (std::vector<std::string>{
                                kWouldHave,
                                "  evicted slot 2: THREE.ZIP, added 2026-09-11 by ANN",
                                "    4 downloads, last download 2026-11-10, usage rate 1",
                                "  deleted FILES\\THREE.ZIP",
                                "  deleted FILES\\THREE.S-D",
                                "  written slot 2: FRESH.ZIP, level 5, area Y, added 2026-12-20",
                            }));

    // The GIVE itself: the same lines, and what the account said.
    RunResult give = board.Run({"FRESH.ZIP", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(give.exitCode, dry.exitCode);
    EXPECT_EQ(give.lines, GiveLines(dry));
    EXPECT_FALSE(board.Exists("FILES/THREE.ZIP"));
    EXPECT_FALSE(board.Exists("FILES/THREE.S-D"));
    // Nothing of the evicted entry's statistics carries over: the new record has today as its
    // date, no downloads and 0 as the day of the last one.
    EXPECT_EQ(board.ReadRecord(2),
              EntryBytes({"FRESH", "ZIP", "FRESH", "STAFF", kToday, 0, 0, 5, 'Y'}));
}

TEST_F(DryRun, OfARenewalAFreeSlotAndNoRoom) {
    // The parameters are typed in lower case, and the account shows them in upper case. NEW.ZIP
    // finds NEW.ARC in slot 3, so the name alone decides a renewal and the extension is replaced.
    RunResult renewal = DryRunOf({"new.zip", "s", "x"});
    EXPECT_EQ(renewal.exitCode, 0);
    EXPECT_EQ(GiveLines(renewal),
              (std::vector<std::string>{"Checking the list...", "NEW is already on the list.",
                                        "Resetting statistics."}));
    EXPECT_EQ(Account(renewal), (std::vector<std::string>{
                                    kWouldHave,
                                    "  renewed slot 3: NEW.ARC, added 2026-12-19 by BOB",
                                    "    9 downloads, last download 2026-12-19",
                                    "  written slot 3: NEW.ZIP, level S, area X, added 2026-12-20",
                                }));

    // A shared description file is kept: nothing but the entry's own file.
    PutList(board, {
                       {"KEEP", "ZIP", "KEEP", "JOE", kToday, 2, kToday, 2, 'A'},
                       {"THREE", "ZIP", "KEEP", "ANN", kToday - 100, 0, 0, 2, 'A'},
                       {},
                   });
    // Slot 2 is old and was never downloaded, yet the empty slot 3 is taken: a free slot goes
    // before an eviction, and so the account has no line on files.
    RunResult free = DryRunOf({"NEW.ZIP", "E", "Y"});
    EXPECT_EQ(free.exitCode, 0);
    EXPECT_EQ(Account(free), (std::vector<std::string>{
                                 kWouldHave,
                                 "  taken free slot 3",
                                 "  written slot 3: NEW.ZIP, level E, area Y, added 2026-12-20",
                             }));

    // The one entry was added today, so there is neither a free slot nor one to evict.
    PutList(board, {{"KEEP", "ZIP", "KEEP", "JOE", kToday, 2, kToday, 2, 'A'}});
    RunResult full = DryRunOf({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(full.exitCode, 200);
    EXPECT_EQ(GiveLines(full), (std::vector<std::string>{
                                   "Checking the list...",
                                   "No place on list to put file -- try deleting some files."}));
    EXPECT_EQ(Account(full), std::vector<std::string>{kNothing});

    // A missing upload ends the run before "Checking the list..." appears, and with 255, where a
    // list without room ends with 200.
    RunResult missing = DryRunOf({"NONE.ZIP", "5", "Y"});
    EXPECT_EQ(missing.exitCode, 255);
    EXPECT_EQ(missing.lines,
              (std::vector<std::string>{"FILES\\NONE.ZIP was not found.", kNothing}));
}

// The files of an evicted entry that a GIVE would keep, each with its
// reason, in the order the GIVE takes them (the entry's file, then its
// description file), among those it would delete; the GIVE then keeps and
// deletes exactly those.
TEST_F(DryRun, TellsTheFilesAnEvictionWouldKeepAndWhy) {
    struct Case {
        const char* what;
        ListEntry evicted; // in slot 2
        std::vector<std::string> files;
        std::vector<std::string> kept; // the files the GIVE leaves, in the board directory
    };
    // Each entry is 100 days old and was never downloaded, so it is the one evicted. Its last
    // download day of 0 is told as "never" in the account.
    auto old = [](const char* name, const char* extension, const char* description) {
        return ListEntry{name, extension, description, "ANN", kToday - 100, 0, 0, 2, 'A'};
    };
    // Each case turns on where the two names lead. KEEP.S-D is also named by slot 1; fresh.zip is
    // the given FRESH.ZIP in another case, told as the list spells it; ..\KEEP leads from FILES to
    // the files beside the list, not to FILES\KEEP.ZIP; and no GONE file is ever made.
    const Case cases[] = {
        {"a description file another entry names",
         old("THREE", "ZIP", "KEEP"),
         {"  deleted FILES\\THREE.ZIP", "  kept FILES\\KEEP.S-D because another entry names it"},
         {"FILES/KEEP.S-D"}},
        {"the new entry's description file",
         old("THREE", "ZIP", "FRESH"),
         {"  deleted FILES\\THREE.ZIP", "  kept FILES\\FRESH.S-D because the new entry uses it"},
         {"FILES/FRESH.S-D"}},
        {"the given file itself",
         old("fresh", "zip", "THREE"),
         {"  kept FILES\\fresh.zip because the new entry uses it", "  deleted FILES\\THREE.S-D"},
         {"FILES/FRESH.ZIP"}},
        {"names that reach outside the file directory",
         old("..\\KEEP", "ZIP", "..\\KEEP"),
         {"  kept FILES\\..\\KEEP.ZIP because it lies outside the file directory",
          "  kept FILES\\..\\KEEP.S-D because it lies outside the file directory"},
         {"KEEP.ZIP", "KEEP.S-D"}},
        {"files that are gone already",
         old("GONE", "ZIP", "GONE"),
         {"  found no file FILES\\GONE.ZIP to delete", "  found no file FILES\\GONE.S-D to delete"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The GIVE of the case before has overwritten slot 2 and may have deleted THREE.ZIP or
        // THREE.S-D, which DryRunOf expects to find.
        SetUp();
        board.WriteFile("FILES/FRESH.S-D", "a description");
        board.WriteFile("KEEP.ZIP", "a file beside the list");
        board.WriteFile("KEEP.S-D", "its description");
        // This must follow SetUp, which writes the whole list anew and would put THREE back into
        // slot 2.
        board.WriteRecord(2, EntryBytes(c.evicted));
        RunResult dry = DryRunOf({"FRESH.ZIP", "5", "Y"});
        EXPECT_EQ(dry.exitCode, 0) << dry.output << dry.errors;
        std::vector<std::string> expected = {
            kWouldHave, "  evicted slot 2: " + EntryName(c.evicted) + ", added 2026-09-11 by ANN",
            "    0 downloads, last download never, usage rate 0"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        expected.push_back("  written slot 2: FRESH.ZIP, level 5, area Y, added 2026-12-20");
        EXPECT_EQ(Account(dry), expected);

        // The GIVE runs on the very board the dry run left, so the files the account called kept
        // are now put to the test.
        RunResult give = board.Run({"FRESH.ZIP", "5", "Y"}, {.date = kDate});
        EXPECT_EQ(give.exitCode, 0) << give.output;
        for (const std::string& kept : c.kept) {
            EXPECT_TRUE(board.Exists(kept)) << kept;
        }
    }
}

// Chosen: a line longer than the screen's 80 columns stays whole: off a
// terminal it is one line, as the screen wraps it.
TEST_F(DryRun, ChosenKeepsALineLongerThanTheScreenWhole) {
    const std::string directory = "UPLOADS\\WEEKLY\\INCOMING\\";
    // The file directory is now this longer path, so the upload is put there; the copy in FILES no
    // longer counts.
    board.WriteConfig(ConfigBytes(3, 1, directory));
    board.MakeDirectory("UPLOADS/WEEKLY/INCOMING");
    board.WriteFile("UPLOADS/WEEKLY/INCOMING/FRESH.ZIP", "new");
    board.WriteRecord(2,
                      EntryBytes({"..\\THREE", "ZIP", "THREE", "ANN", kToday - 100, 0, 0, 2, 'A'}));
    RunResult dry = board.Run({"--dry-run", "FRESH.ZIP", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(dry.exitCode, 0) << dry.output << dry.errors;
    const std::string line =
        "  kept " + directory + "..\\THREE.ZIP because it lies outside the file directory";
    // The line has 86 characters: 7 for "  kept ", 24 for the directory, 12 for ..\THREE.ZIP and
    // 43 for the reason. Should a shorter text bring it to 80 or less, the test would no longer
    // prove anything, so it stops here.
    ASSERT_GT(line.size(), 80u);
    EXPECT_NE(std::find(dry.lines.begin(), dry.lines.end(), line), dry.lines.end()) << dry.output;
}

TEST_F(DryRun, NeverMakesOrAsksAboutAConfiguration) {
    // SetUp wrote a configuration, which has to go for the first half of this test.
    std::remove(board.Path("VANTRELL.CFG").c_str());
    // One line on standard error, as --list tells it.
    RunResult run = DryRunOf({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              "brimfold: VANTRELL.CFG is missing; a GIVE would make one of default values\n");
    EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
    EXPECT_FALSE(board.Exists("MESSAGES"));

    // A configuration that is there but too short: reading it runs past its end, which is told in
    // other words than a missing one. Standard output stays empty in both cases, without even the
    // account.
    board.WriteConfig(std::string(1878, '\0'));
    run = DryRunOf({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "brimfold: VANTRELL.CFG: Attempt to read past end of file; a GIVE "
                          "would ask to recreate it\n");
}

// The account shows the list's texts as --list does: a control byte as its
// glyph, so a list cannot ring the bell or forge a line of the account.
TEST_F(DryRun, ChosenShowsControlBytesOfTheListAsTheirGlyphs) {
    // The giver's name holds a bell, a line feed, a carriage return and a backspace. The glyphs
    // expected below are those code page 437 shows for the bytes 7, 10, 13 and 8.
    board.WriteRecord(2, EntryBytes({"THREE", "ZIP", "THREE", "A\x07\n\rB\x08", kToday - 100, 4,
                                     kToday - 40, 2, 'A'}));
    RunResult dry = DryRunOf({"FRESH.ZIP", "5", "Y"});
    EXPECT_EQ(dry.exitCode, 0) << dry.output << dry.errors;
    ASSERT_GE(Account(dry).size(), 2u) << dry.output;
    EXPECT_EQ(Account(dry)[1], "  evicted slot 2: THREE.ZIP, added 2026-09-11 by "
                               "A\u2022\u25D9\u266AB\u25D8");
    // A line feed cannot be looked for in this way, as it also ends each line of the output; the
    // whole line compared above covers it.
    EXPECT_EQ(dry.output.find('\a'), std::string::npos);
    EXPECT_EQ(dry.output.find('\r'), std::string::npos);
}

TEST_F(DryRun, TellsOneDownloadInTheSingular) {
    // This is the entry of SetUp with 1 download in place of 4, which also brings its usage rate
    // from 1 down to 0.
    board.WriteRecord(
        2, EntryBytes({"THREE", "ZIP", "THREE", "ANN", kToday - 100, 1, kToday - 40, 2, 'A'}));
    RunResult dry = DryRunOf({"FRESH.ZIP", "5", "Y"});
    EXPECT_EQ(dry.exitCode, 0) << dry.output << dry.errors;
    ASSERT_GE(Account(dry).size(), 3u) << dry.output;
    EXPECT_EQ(Account(dry)[2], "    1 download, last download 2026-11-10, usage rate 0");
}

TEST_F(DryRun, AFatalReportIsShownButNotLogged) {
    // Level 9 is refused. The GIVE would log that report, so the account is not kNothing: its one
    // line names DEBUG.TXT as written, while DryRunOf checks that no such file was made.
    RunResult run = DryRunOf({"NEW.ZIP", "9", "Y"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.output.find("Illegal eligibility level"), std::string::npos) << run.output;
    std::vector<std::string> account = Account(run);
    ASSERT_EQ(account.size(), 2u) << run.output;
    EXPECT_EQ(account[0], kWouldHave);
    EXPECT_EQ(account[1].rfind("  written \\", 0), 0u) << account[1];
    EXPECT_NE(account[1].find("DEBUG.TXT"), std::string::npos) << account[1];

    // Too few parameters after the option: the GIVE's usage screen.
    RunResult usage = board.Run({"--dry-run", "NEW.ZIP"});
    EXPECT_EQ(usage.exitCode, 255);
    // The option is not counted as a parameter: with it or without it, a file name alone brings
    // the same screen.
    EXPECT_EQ(usage.lines, board.Run({"NEW.ZIP"}).lines);
}

TEST_F(DryRun, RunsBesideGivesWithoutChangingAnything) {
    // Ten GIVEs and ten dry runs at once on a list with room for the ten.
    board.WriteConfig(ConfigBytes(12));
    // Twelve empty slots for ten GIVEs leave two over, so a dry run finds a free slot at whatever
    // moment it reads the list, and each of the twenty runs can end with 0.
    PutList(board, std::vector<ListEntry>(12));
    // The vector has its full size before any thread starts and is not resized, so each thread can
    // write its own element without a lock.
    std::vector<RunResult> runs(20);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::string name = (i % 2 == 0 ? "GIVE" : "DRY") + std::to_string(i);
        board.WriteFile("FILES/" + name + ".ZIP", "data");
        std::vector<std::string> arguments = {name + ".ZIP", "5", "Y"};
        if (i % 2 == 1) {
            arguments.insert(arguments.begin(), "--dry-run");
        }
        // The arguments are captured by copy because they end with this pass of the loop, while
        // the thread may still need them; runs and the fixture outlive the join below.
        threads.emplace_back(
            [this, &runs, i, arguments] { runs[i] = board.Run(arguments, {.date = kDate}); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::string names;
    for (std::size_t k = 1; k <= 12; ++k) {
        std::string record = board.ReadRecord(k);
        // The first byte of a record is the length of its name, read as unsigned so that a large
        // one cannot turn negative. The space closes each name: "DRY1 " is not found within "DRY11
        // ". An empty slot adds just a space.
        names += record.substr(1, static_cast<unsigned char>(record[0])) + " ";
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].exitCode, 0) << i << runs[i].output;
        std::string name = (i % 2 == 0 ? "GIVE" : "DRY") + std::to_string(i);
        // Even numbers were GIVEs and must be on the list, odd ones were dry runs and must not be,
        // so one comparison checks both.
        EXPECT_EQ(names.find(name + " ") != std::string::npos, i % 2 == 0) << name << ": " << names;
    }
}

TEST_F(DryRun, WaitsForTheListsLockAsAGiveDoes) {
    // flock needs no write access, so a descriptor opened for reading can hold the exclusive lock.
    int held = ::open(board.Path("VANTRELL.SOF").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RunResult waiting =
        board.Run({"--dry-run", "NEW.ZIP", "5", "Y"}, {.date = kDate, .timeoutSeconds = 2});
    // Here the time limit is the expected end: the run was still waiting after 2 seconds, as the
    // test held the lock throughout.
    EXPECT_TRUE(waiting.timedOut);
    ::close(held);
    // Closing the descriptor gave up the lock. The same command now finishes, which shows that it
    // was the lock that held it up.
    EXPECT_EQ(board.Run({"--dry-run", "NEW.ZIP", "5", "Y"}, {.date = kDate}).exitCode, 0);
}

} // namespace
