// The history BRIMFOLD.LOG as an upload script reads it: a line for each
// change a run makes, in the stable form of the manual page, told on every
// way out; and a history that cannot be written (a planted link, a full
// disk, a read-only file) never changes a run's outcome.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/full_disk.h"

namespace {

constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);

// ---- reading the board back --------------------------------------------------------

struct Entry {
    bool live = false;
    std::string name, extension, descriptionRoot, uploader;
    std::int16_t dateAdded = 0;
    std::uint16_t downloads = 0;
    std::int16_t lastDownload = 0;
    int level = 0;
    char area = 0;
};

Entry Decode(const std::string& record) {
    auto text = [&](std::size_t at, std::size_t capacity) {
        return record.substr(at + 1, std::min<std::size_t>(std::uint8_t(record[at]), capacity));
    };
    auto word = [&](std::size_t at) {
        return std::uint16_t(std::uint8_t(record[at]) | std::uint8_t(record[at + 1]) << 8);
    };
    Entry entry;
    entry.live = record[0] != 0;
    entry.name = text(0, 8);
    entry.extension = text(9, 3);
    entry.descriptionRoot = text(13, 8);
    entry.uploader = text(22, 20);
    entry.dateAdded = static_cast<std::int16_t>(word(43));
    entry.downloads = word(45);
    entry.lastDownload = static_cast<std::int16_t>(word(47));
    entry.level = std::uint8_t(record[49]);
    entry.area = record[50];
    return entry;
}

std::vector<Entry> Entries(const Board& board) {
    std::vector<Entry> entries;
    std::string list = board.ReadFile("VANTRELL.SOF");
    for (std::size_t at = 0; at + kListRecordSize <= list.size(); at += kListRecordSize) {
        entries.push_back(Decode(list.substr(at, kListRecordSize)));
    }
    return entries;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}

// The file directory's names, upper-cased: the host finds files in any case.
std::set<std::string> Files(const Board& board) {
    std::set<std::string> names;
    if (DIR* directory = ::opendir(board.Path("FILES").c_str())) {
        while (dirent* found = ::readdir(directory)) {
            std::string name = found->d_name;
            if (name != "." && name != "..") {
                names.insert(Upper(name));
            }
        }
        ::closedir(directory);
    }
    return names;
}

// The ISO date of a day of the list's calendar (365-day years).
std::string IsoOf(std::int16_t day) {
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int index = day - 1;
    int year = 1988 + index / 365;
    int rest = index % 365;
    int month = 0;
    while (rest >= lengths[month]) {
        rest -= lengths[month++];
    }
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month + 1, rest + 1);
    return text;
}

std::string FileOf(const Entry& entry) {
    return entry.name + (entry.extension.empty() ? "" : "." + entry.extension);
}

// What the manual page says a line holds of an entry.
std::string GivenPart(const Entry& entry) {
    return FileOf(entry) + " level " + std::to_string(entry.level) + " area " + entry.area;
}
std::string EntryPart(const Entry& entry) {
    return GivenPart(entry) + " added " + IsoOf(entry.dateAdded) + " by " + entry.uploader +
           " downloads " + std::to_string(entry.downloads) + " last " +
           (entry.lastDownload == 0 ? std::string("never") : IsoOf(entry.lastDownload));
}

// The lines a run added to the history, each without its time; the time
// is checked against the run's date.
std::vector<std::string> NewLines(const std::string& before, const std::string& after,
                                  const std::string& date) {
    EXPECT_EQ(after.substr(0, before.size()), before) << "the history was not appended to";
    std::vector<std::string> lines;
    std::string added = after.substr(std::min(before.size(), after.size()));
    std::size_t start = 0;
    for (std::size_t end; (end = added.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = added.substr(start, end - start);
        // "2026-12-20T12:00:00+00:00 what"
        const std::string form = "0000-00-00T00:00:00+00:00 ";
        bool formed = line.size() > form.size();
        for (std::size_t i = 0; formed && i < form.size(); ++i) {
            const char c = line[i];
            formed = form[i] == '0'   ? c >= '0' && c <= '9'
                     : form[i] == '+' ? c == '+' || c == '-'
                                      : c == form[i];
        }
        if (!formed) {
            ADD_FAILURE() << "not a history line: " << line;
            continue;
        }
        EXPECT_EQ(line.substr(0, 10), date) << line;
        lines.push_back(line.substr(form.size()));
    }
    EXPECT_EQ(start, added.size()) << "the history ends in part of a line";
    return lines;
}

RunOptions On(const std::string& date) {
    RunOptions options;
    options.date = date;
    return options;
}

// ---- what each kind of run tells ---------------------------------------------------

TEST(History, TellsEachChangeOfARunInItsOwnLines) {
    Board board;
    // A first run: the configuration and the directories, then no list.
    RunResult first = board.Run({"NEW.ZIP", "5", "Y"}, On(kDate));
    EXPECT_EQ(first.exitCode, 255);
    const std::string home = HomeOf(board);
    EXPECT_EQ(NewLines("", board.ReadFile("BRIMFOLD.LOG"), kDate),
              (std::vector<std::string>{
                  "made directory " + home + "MESSAGES",
                  "made directory " + home + "LIBRARY",
                  "made directory " + home + "FILES",
                  "recreated " + home + "VANTRELL.CFG",
              }));
    std::string history = board.ReadFile("BRIMFOLD.LOG");
    EXPECT_EQ(board.Run({"--new-list", "3"}).exitCode, 0);
    std::string after = board.ReadFile("BRIMFOLD.LOG");
    EXPECT_EQ(after.substr(history.size()).substr(25),
              " made list " + home + "VANTRELL.SOF records 3\n");

    // A list of three slots: an old entry whose description another entry
    // shares, a young one, and a free slot.
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    for (const char* name : {"NEW.ZIP", "OLD.ZIP", "OLD.S-D", "ANY.ARC"}) {
        board.WriteFile(std::string("FILES/") + name, "data");
    }
    const ListEntry old{"OLD", "ZIP", "OLD", "A B%", kToday - 100, 7, kToday - 50, 2, 'A'};
    PutList(board, {old, {"ANY", "ARC", "OLD", "JOE", kToday, 0, 0, 3, 'B'}, {}});
    struct Step {
        std::vector<std::string> give;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {{"new.zip", "5", "y"}, {"placed slot 3 NEW.ZIP level 5 area Y"}},
        {{"NEW.ZIP", "S", "Q"},
         {"renewed slot 3 NEW.ZIP level 7 area Q was NEW.ZIP level 5 area Y added 2026-12-20 by "
          "STAFF downloads 0 last never"}},
        {{"FRESH.ZIP", "2", "A"},
         {"evicted slot 1 OLD.ZIP level 2 area A added " + IsoOf(old.dateAdded) +
              " by A%20B%25 downloads 7 last " + IsoOf(old.lastDownload) + " rate 1",
          "deleted FILES\\OLD.ZIP", "kept FILES\\OLD.S-D because another entry names it",
          "placed slot 1 FRESH.ZIP level 2 area A"}},
        {{"any.zip", "E", "C"},
         {"renewed slot 2 ANY.ZIP level 1 area C was ANY.ARC level 3 area B added 2026-12-20 by "
          "JOE downloads 0 last never"}},
        {{"NONE.ZIP", "5", "Y"}, {}}, // not found: nothing changed, nothing told
    };
    for (const char* name : {"ANY.ZIP", "FRESH.ZIP"}) {
        board.WriteFile(std::string("FILES/") + name, "data");
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(step.give[0]);
        history = board.ReadFile("BRIMFOLD.LOG");
        RunResult run = board.Run(step.give, On(kDate));
        EXPECT_EQ(run.exitCode, step.lines.empty() ? 255 : 0) << run.output << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(NewLines(history, board.ReadFile("BRIMFOLD.LOG"), kDate), step.lines);
    }
}
// ---- a simulated month ------------------------------------------------------------

// The real date i days after 2026-12-20, for the clock; none of these days
// is a 29 February, so the list's calendar agrees.
std::string DateAfter(int days) {
    std::tm start{};
    start.tm_year = 2026 - 1900;
    start.tm_mon = 11;
    start.tm_mday = 20 + days;
    start.tm_hour = 12;
    std::time_t time = ::timegm(&start);
    std::tm shown{};
    ::gmtime_r(&time, &shown);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &shown);
    return text;
}

// Each live entry of the whole list names a file that is there; a
// description file that was there stays while a live entry names it.
testing::AssertionResult NoLiveEntryLostItsFiles(const std::vector<Entry>& entries,
                                                 const std::set<std::string>& filesBefore,
                                                 const std::set<std::string>& files) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        const std::string description = Upper(entry.descriptionRoot + ".S-D");
        if (entry.live && !files.count(Upper(FileOf(entry)))) {
            return testing::AssertionFailure()
                   << "slot " << k + 1 << " names " << FileOf(entry) << ", which is gone";
        }
        if (entry.live && filesBefore.count(description) && !files.count(description)) {
            return testing::AssertionFailure()
                   << "slot " << k + 1 << " names " << description << ", which is gone";
        }
    }
    return testing::AssertionSuccess();
}

// The lines that tell what became of a file an eviction could delete
// agree with the file directory before and after.
void ExpectFileLine(const std::string& line, const std::set<std::string>& before,
                    const std::set<std::string>& after) {
    const std::string prefix = "FILES\\";
    std::size_t pathAt = line.find(' ') + 1;
    std::size_t pathEnd = line.find(' ', pathAt);
    std::string path =
        line.substr(pathAt, pathEnd == std::string::npos ? pathEnd : pathEnd - pathAt);
    ASSERT_EQ(path.rfind(prefix, 0), 0u) << line;
    std::string name = Upper(path.substr(prefix.size()));
    if (line.rfind("deleted ", 0) == 0) {
        EXPECT_TRUE(before.count(name) && !after.count(name)) << line;
    } else if (line.rfind("missing ", 0) == 0) {
        EXPECT_FALSE(before.count(name)) << line;
    } else if (line.rfind("kept ", 0) == 0) {
        EXPECT_EQ(before.count(name), after.count(name)) << line;
        EXPECT_NE(line.find(" because "), std::string::npos) << line;
    } else {
        ADD_FAILURE() << "no line of a file: " << line;
    }
}

// 300 GIVEs over 200 days on a list of 20 slots (and 4 records beyond the
// limit), with downloads between them as the board's other programs count
// them, renewals, descriptions shared by several entries and names that
// stand twice, beyond the limit in other letters. After each GIVE the lines
// it added to the history are exactly what changed on the list and in the
// file directory, and no live entry names a file that is gone.
TEST(History, ASimulatedMonthTellsExactlyWhatEachGiveChanged) {
    Board board;
    board.WriteConfig(ConfigBytes(20));
    board.MakeDirectory("FILES");
    std::vector<std::string> pool;
    for (int i = 0; i < 90; ++i) {
        pool.push_back("F" + std::to_string(i));
    }
    for (const char* shared : {"DUP", "TWIN", "SHA1", "SHA2"}) {
        pool.push_back(shared);
    }
    auto upload = [&board](const std::string& name, bool withDescription) {
        board.WriteFile("FILES/" + name + ".ZIP", "data of " + name);
        if (withDescription) {
            board.WriteFile("FILES/" + name + ".S-D", "about " + name);
        }
    };
    for (std::size_t i = 0; i < pool.size(); ++i) {
        upload(pool[i], i % 5 != 0);
    }
    upload("SHARED", true);
    // Old entries within the limit, two of them sharing SHARED.S-D with an
    // entry beyond it; beyond the limit, DUP and TWIN once more (one in
    // other letters), which a GIVE then places a second time.
    std::vector<ListEntry> list(24);
    list[0] = {"SHA1", "ZIP", "SHARED", "ANN", kToday - 300, 3, kToday - 200, 2, 'A'};
    list[1] = {"SHA2", "ZIP", "SHARED", "ANN", kToday - 300, 9, kToday - 100, 2, 'A'};
    list[2] = {"F1", "ZIP", "F1", "BOB", kToday - 60, 0, 0, 4, 'B'};
    list[20] = {"DUP", "ZIP", "DUP", "CAT", kToday - 500, 0, 0, 2, 'C'};
    list[21] = {"twin", "zip", "twin", "CAT", kToday - 500, 0, 0, 2, 'C'};
    list[22] = {"KEEP", "ZIP", "shared", "CAT", kToday - 500, 0, 0, 2, 'C'};
    board.WriteFile("FILES/KEEP.ZIP", "kept beyond the limit");
    PutList(board, list);

    std::mt19937 random(19);
    int placed = 0, renewed = 0, evicted = 0, full = 0, twice = 0, keptForAnother = 0;
    for (int give = 0; give < 300; ++give) {
        const int day = give * 200 / 300;
        const std::string date = DateAfter(day);
        const std::int16_t today = static_cast<std::int16_t>(kToday + day);
        std::vector<Entry> before = Entries(board);
        // The board's other programs count a download now and then.
        if (random() % 3 == 0) {
            std::size_t k = random() % 20;
            if (before[k].live) {
                std::string record = board.ReadRecord(k + 1);
                std::uint16_t downloads = static_cast<std::uint16_t>(before[k].downloads + 1);
                record[45] = static_cast<char>(downloads & 0xFF);
                record[46] = static_cast<char>(downloads >> 8);
                record[47] = static_cast<char>(today & 0xFF);
                record[48] = static_cast<char>(today >> 8);
                board.WriteRecord(k + 1, record);
                before = Entries(board);
            }
        }
        // A renewal of a live name now and then; else any name of the pool,
        // uploaded again if an eviction took its file.
        std::string name = pool[random() % pool.size()];
        if (random() % 8 == 0) {
            name = random() % 2 == 0 ? "DUP" : "TWIN"; // names that stand beyond the limit too
        }
        if (std::size_t k = random() % 20; random() % 4 == 0 && before[k].live) {
            name = before[k].name;
        }
        if (!board.Exists("FILES/" + name + ".ZIP")) {
            upload(name, random() % 2 == 0);
        }
        const std::set<std::string> filesBefore = Files(board);
        const std::string history = board.ReadFile("BRIMFOLD.LOG");
        const std::string listBefore = board.ReadFile("VANTRELL.SOF");
        SCOPED_TRACE("GIVE " + std::to_string(give + 1) + " of " + name + " on " + date);

        RunResult run = board.Run({name + ".ZIP", "5", "Y"}, On(date));
        const std::vector<Entry> after = Entries(board);
        const std::string listAfter = board.ReadFile("VANTRELL.SOF");
        const std::set<std::string> files = Files(board);
        std::vector<std::string> lines = NewLines(history, board.ReadFile("BRIMFOLD.LOG"), date);
        ASSERT_EQ(after.size(), before.size());

        std::vector<std::size_t> changed;
        for (std::size_t k = 0; k < after.size(); ++k) {
            if (listAfter.substr(k * kListRecordSize, kListRecordSize) !=
                listBefore.substr(k * kListRecordSize, kListRecordSize)) {
                changed.push_back(k);
            }
        }
        if (run.exitCode == 200) {
            ++full;
            EXPECT_TRUE(changed.empty());
            EXPECT_EQ(lines, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        // A renewal on the day the entry was written writes the same bytes.
        for (std::size_t k = 0; changed.empty() && k < 20; ++k) {
            if (before[k].live && before[k].name == name) {
                changed.push_back(k);
            }
        }
        ASSERT_EQ(changed.size(), 1u);
        const std::size_t k = changed[0];
        const std::string slot = "slot " + std::to_string(k + 1) + " ";
        const Entry& written = after[k];
        EXPECT_EQ(written.name, name);
        const std::string placedLine = "placed " + slot + GivenPart(written);
        ASSERT_FALSE(lines.empty());
        if (before[k].live && before[k].name == name) {
            ++renewed;
            EXPECT_EQ(lines, std::vector<std::string>{"renewed " + slot + GivenPart(written) +
                                                      " was " + EntryPart(before[k])});
        } else if (before[k].live) {
            ++evicted;
            const Entry& gone = before[k];
            const int rate = gone.downloads * 14 / (today - gone.lastDownload);
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[0],
                      "evicted " + slot + EntryPart(gone) + " rate " + std::to_string(rate));
            EXPECT_EQ(lines[1].find("FILES\\" + Upper(FileOf(gone))), lines[1].find(' ') + 1)
                << lines[1];
            EXPECT_EQ(lines[2].find("FILES\\" + Upper(gone.descriptionRoot) + ".S-D"),
                      lines[2].find(' ') + 1)
                << lines[2];
            ExpectFileLine(lines[1], filesBefore, files);
            keptForAnother += lines[1].ends_with("because another entry names it") ? 1 : 0;
            ExpectFileLine(lines[2], filesBefore, files);
            EXPECT_EQ(lines[3], placedLine);
        } else {
            ++placed;
            EXPECT_EQ(lines, std::vector<std::string>{placedLine});
        }
        // Every file that went is told.
        for (const std::string& file : filesBefore) {
            if (!files.count(file)) {
                EXPECT_NE(std::find(lines.begin(), lines.end(), "deleted FILES\\" + file),
                          lines.end())
                    << file << " went without a word";
            }
        }
        for (std::size_t j = 20; j < after.size(); ++j) {
            twice += after[j].live && Upper(after[j].name) == Upper(name) ? 1 : 0;
        }
        ASSERT_TRUE(NoLiveEntryLostItsFiles(after, filesBefore, files));
    }
    // The month holds every kind of GIVE.
    EXPECT_GT(placed, 0);
    EXPECT_GT(renewed, 10);
    EXPECT_GT(evicted, 30);
    EXPECT_GT(full, 0);
    EXPECT_GT(twice, 0);
    EXPECT_GT(keptForAnother, 0);
    std::printf("%d placed, %d renewed, %d evicted (%d files kept for another entry), %d found no "
                "room, %d of a name beyond the limit\n",
                placed, renewed, evicted, keptForAnother, full, twice);
}

// ---- a history that cannot be written -------------------------------------------

// A board where a GIVE takes a free slot: NEW.ZIP, and a list of two slots.
void MakeGiveBoard(Board& board) {
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    board.MakeFileList(2);
}

const std::string kPlacedRecord =
    EntryBytes({"NEW", "ZIP", "NEW", "STAFF", kToday, 0, 0, 5, 'Y'}) + std::string(51, '\0');

// The GIVE's outcome as if the history had been written, and one line on
// standard error that says it was not.
void ExpectOutcomeStands(const Board& board, const RunResult& run, const std::string& what) {
    EXPECT_EQ(run.exitCode, 0) << what << ": " << run.output << run.errors;
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"Checking the list...", "File placed on file list."}))
        << what;
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), kPlacedRecord) << what;
    EXPECT_EQ(run.errors.rfind("brimfold: BRIMFOLD.LOG not written: ", 0), 0u)
        << what << ": " << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find("; the outcome stands\n"), std::string::npos) << run.errors;
}

TEST(History, ChosenALinkADirectoryAFifoOrAHardLinkInItsPlaceIsNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* plant; // a shell command in the board directory
    };
    const Case cases[] = {
        {"a link to a file", "echo kept > TARGET && ln -s TARGET BRIMFOLD.LOG"},
        {"a dangling link", "ln -s TARGET BRIMFOLD.LOG"},
        {"a directory", "mkdir BRIMFOLD.LOG"},
        {"a FIFO nobody reads", "mkfifo BRIMFOLD.LOG"},
        {"a hard link to the list", "ln VANTRELL.SOF BRIMFOLD.LOG"},
    };
    for (const Case& c : cases) {
        Board board;
        MakeGiveBoard(board);
        ASSERT_EQ(std::system(("cd '" + board.directory + "' && " + c.plant).c_str()), 0);
        const std::string target = board.ReadFile("TARGET");
        RunResult run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate, .timeoutSeconds = 10});
        EXPECT_FALSE(run.timedOut) << c.what;
        ExpectOutcomeStands(board, run, c.what);
        EXPECT_EQ(board.ReadFile("TARGET"), target) << c.what;
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF").size(), 2 * kListRecordSize) << c.what;
    }
}

TEST(History, ChosenAReadOnlyHistoryLeavesTheOutcomeAsItIs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a run as another user needs root";
    }
    Board board;
    MakeGiveBoard(board);
    board.WriteFile("BRIMFOLD.LOG", "an old line\n");
    ASSERT_EQ(::chmod(board.Path("BRIMFOLD.LOG").c_str(), 0444), 0);
    RunResult run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate, .unprivileged = true});
    ExpectOutcomeStands(board, run, "read-only");
    EXPECT_EQ(board.ReadFile("BRIMFOLD.LOG"), "an old line\n");
}

// The board on a tmpfs of its own, filled up: the GIVE writes a record in
// place (the list has its blocks), but the history finds no room.
TEST(History, ChosenAFullDiskLeavesTheOutcomeAndTheHistoryAsTheyAre) {
    if (!CanMountATmpfs()) {
        GTEST_SKIP() << kNoTmpfs;
    }
    Board board;
    MakeGiveBoard(board);
    // A history of whole lines that ends in a block of its own.
    const std::string old(4095, 'x');
    board.WriteFile("BRIMFOLD.LOG", old + "\n");
    RunResult run =
        board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate, .wrapper = OnAFullDisk(ListCopy::asItIs)});
    ExpectOutcomeStands(board, run, "full disk");
    EXPECT_NE(run.errors.find("Disk is full"), std::string::npos) << run.errors;
    EXPECT_EQ(board.ReadFile("BRIMFOLD.LOG"), old + "\n"); // never half a line
}

// ---- every way out ------------------------------------------------------------------

TEST(History, IsWrittenWhenARunEndsByARunTimeErrorAfterAnEviction) {
    if (std::system("strace -qq -o /dev/null -e inject=getpid:error=EIO true >/dev/null 2>&1") !=
        0) {
        GTEST_SKIP() << "strace cannot inject failures here (or is not installed)";
    }
    // The emptied record is the run's first record write; the new entry,
    // its second, fails as on a full disk.
    Board board;
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "the new file");
    board.WriteFile("FILES/OLD.ZIP", "the old file");
    const ListEntry old{"OLD", "ZIP", "OL", "JOE", kToday - 100, 0, 0, 2, 'A'};
    PutList(board, {old});
    RunResult run = board.Run({"NEW.ZIP", "5", "Y"},
                              {.date = kDate,
                               .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
                               .wrapper = {"strace", "-qq", "-o", "/dev/null", "-e",
                                           "inject=pwrite64:error=ENOSPC:when=2", "--"}});
    EXPECT_EQ(run.exitCode, 101) << run.output << run.errors;
    EXPECT_EQ(run.errors, "Runtime error 101: Disk write error.\n");
    EXPECT_EQ(board.ReadRecord(1)[0], '\0'); // emptied, the new entry not written
    EXPECT_EQ(NewLines("", board.ReadFile("BRIMFOLD.LOG"), kDate),
              (std::vector<std::string>{
                  "evicted slot 1 OLD.ZIP level 2 area A added " + IsoOf(old.dateAdded) +
                      " by JOE downloads 0 last never rate 0",
                  "deleted FILES\\OLD.ZIP",
                  "missing FILES\\OL.S-D",
              }));
}

// ---- its mode ---------------------------------------------------------------------

TEST(History, ChosenANewHistoryTakesTheModeOfTheList) {
    Board board;
    MakeGiveBoard(board);
    ASSERT_EQ(::chmod(board.Path("VANTRELL.SOF").c_str(), 0660), 0);
    RunResult run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    struct stat made {};
    ASSERT_EQ(::stat(board.Path("BRIMFOLD.LOG").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0660u); // the umask left out

    // Without a list (a first run), the board directory's mode less x.
    Board first;
    ASSERT_EQ(::chmod(first.directory.c_str(), 0750), 0);
    EXPECT_EQ(first.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate}).exitCode, 255);
    ASSERT_EQ(::stat(first.Path("BRIMFOLD.LOG").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0640u);
}

} // namespace
