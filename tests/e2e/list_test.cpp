// --list as a sysop runs it: the table of a board with every kind of record
// (live, free, old enough to give up its slot, files missing, beyond the
// limit, damaged), the slot a GIVE would take as the GIVE then takes it, JSON
// Lines that a JSON parser reads back, and a board that is never changed.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/tools.h"

namespace {

// The same day as kToday in text form. Runs get this one as their date while records are built
// from kToday, so the two must change together, along with the dates spelled out in the expected
// output.
constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);

// The board of the table below: a limit of 6 records on a list of 8, and a
// partial record at the end.
class ListView : public ::testing::Test {
  protected:
    // Each slot is set up to show a different state. `before` is read last, so it also covers the
    // damaged record and the partial tail.
    void SetUp() override {
        board.WriteConfig(ConfigBytes(6));
        board.MakeDirectory("FILES");
        // old.zip is in lower case on purpose: it must still count as slot 3's OLD.ZIP. OLD.S-D
        // and BUSY.ARC are left out, giving the D flag on slot 3 and the F flag on slot 4. NEW.S-D
        // serves slots 1, 5 and 7, so none of them shows D. NEW.ARC and readme.txt belong to no
        // entry.
        for (const char* name : {"NEW.ZIP", "NEW.S-D", "NEW.ARC", "old.zip", "FUTURE.ZIP",
                                 "FUTURE.S-D", "BUSY.S-D", "readme.txt"}) {
            board.WriteFile(std::string("FILES/") + name, "data");
        }
        // In code page 437 the bytes 0x82 and 0x1B are é and ←. The second is also the escape
        // character, so a table that passed it through raw would fail the check for escape bytes.
        ListEntry damaged{"R\x82SUM\x1B", "ZIP", "NEW", "ME", kToday, 0, 0, 3, 'Q'};
        std::string damagedBytes = EntryBytes(damaged);
        damagedBytes[22] = 30; // the uploader's length byte beyond its 20 characters
        // The fifth entry is an empty placeholder. Its bytes are replaced below, because the wrong
        // length byte is set in the raw record rather than through a ListEntry.
        PutList(board,
                {
                    {"NEW", "ZIP", "NEW", "STAFF", kToday, 0, 0, 5, 'Y'},
                    {},
                    {"OLD", "ZIP", "OLD", "A VERY LONG UPLOADER", kToday - 400, 0, 0, 7, 'A'},
                    {"BUSY", "ARC", "BUSY", "JOE", kToday - 400, 100, kToday - 20, 1, 'B'},
                    {},
                    {"FUTURE", "ZIP", "FUTURE", "JOE", kToday + 30, 0, 0, 2, 'C'},
                    {"BEYOND", "ZIP", "NEW", "JOE", kToday - 400, 0, 0, 2, 'C'},
                    {},
                },
                "");
        std::string list = board.ReadFile("VANTRELL.SOF");
        // Slots count from 1 and offsets from 0, so slot 5 starts after four whole records.
        list.replace(4 * kListRecordSize, kListRecordSize, damagedBytes);
        // Twenty bytes are less than one record, so they form the partial record that the listing
        // reports but does not number as a slot.
        board.WriteFile("VANTRELL.SOF", list + std::string(20, '\x55'));
        before = board.ReadFile("VANTRELL.SOF");
    }

    // Runs a listing and checks that it left the list byte for byte as it was and made no
    // DEBUG.TXT. A test that rewrites the list must set `before` again first, or call board.Run
    // directly.
    RunResult List(const std::vector<std::string>& arguments = {"--list"}) {
        RunResult run = board.Run(arguments, {.date = kDate});
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), before);
        EXPECT_FALSE(board.Exists("DEBUG.TXT"));
        return run;
    }

    Board board;
    // The list's bytes that List() compares against after its run.
    std::string before;
};

TEST_F(ListView, ShowsEveryRecordWithItsFlagsAndTheFilesNoEntryNames) {
    RunResult run = List();
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // The heading shows the board directory in DOS form first: /tmp/b/ becomes \TMP\B\. The cast
    // to unsigned char is needed because toupper is undefined for negative char values.
    std::string home = board.directory + "/";
    for (char& c : home) {
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Slot 3 was added 400 days before 2026-12-20, which is 2025-11-15, and may be evicted at rate
    // 0; slot 4 is as old but has rate 70. Slot 7 is just as old yet shows no e flag and is not
    // among the 2 that may be evicted, since it lies beyond the limit of 6. Slots 2 and 8 are both
    // free, but slot 8 is beyond the limit too, so a new name would take slot 2.
    std::vector<std::string> expected = {
        "Board directory  " + home + "  " + board.directory,
        "File directory   FILES\\  " + board.directory + "/FILES",
        "File list        VANTRELL.SOF, 8 records, maxListEntries 6",
        "Today            2026-12-20",
        "",
        "  Slot Name.Ext     Lvl A Uploader Added      Last down    Dls Desc     Flags",
        "     1 NEW.ZIP        5 Y STAFF    2026-12-20 never          0 NEW",
        ">    2                                                                  free",
        "     3 OLD.ZIP        S A A VERY » 2025-11-15 never          0 OLD      e0 D",
        "     4 BUSY.ARC       E B JOE      2025-11-15 2026-11-30   100 BUSY     e70 F",
        // The uploader's damaged length byte counts as its 20 characters.
        "     5 RéSUM←.ZIP     3 Q ME     » 2026-12-20 never          0 NEW      F !",
        "     6 FUTURE.ZIP     2 C JOE      2027-01-19 never          0 FUTURE",
        "     7 BEYOND.ZIP     2 C JOE      2025-11-15 never          0 NEW      F +",
        "     8                                                                  free +",
        "",
        "8 records: 6 live, 2 free, 2 may be evicted, 2 beyond maxListEntries.",
        "A new name given now would take slot 2, a free slot.",
        "The list ends in a partial record of 20 bytes, which is never read or changed.",
        "Files in the file directory that no entry names: 2",
        "  NEW.ARC",
        "  readme.txt",
    };
    // The rows are the only thing that must match exactly; the legend follows.
    ASSERT_GE(run.lines.size(), expected.size()) << run.output;
    // The size check above has to come first: with fewer lines than expected, this end iterator
    // would point past the output.
    std::vector<std::string> shown(run.lines.begin(),
                                   run.lines.begin() + static_cast<long>(expected.size()));
    EXPECT_EQ(shown, expected) << run.output;
    // rfind with position 0 matches at the start of the string alone, so this asks whether the
    // last line begins with that text.
    EXPECT_EQ(run.lines.back().rfind("maxListEntries, !", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos); // no colours when piped
}

TEST_F(ListView, JsonLinesAreReadBackByAJsonParser) {
    RequireProgram("python3", "the JSON lines are read back by Python's json module");
    RunResult run = List({"--list", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Written after List() has made its checks, into the board directory, where the script opens
    // it by its bare name.
    board.WriteFile("list.json", run.output);
    // Every line must parse; the summary names what the test checks.
    const char* script = R"py(
import json, sys
for line in open("list.json", encoding="utf-8"):
    o = json.loads(line)
    if o["kind"] == "board":
        print("board", o["records"], o["partialRecordBytes"], o["maxListEntries"],
              o["today"], o["wouldTake"], o["wouldEvict"], o["fileDirectoryReadable"])
    elif o["kind"] == "record":
        print("record", o["slot"], o["free"], o["withinLimit"], o["fileName"], o["level"],
              o["levelText"], o["area"], o["uploader"], o["dateAdded"], o["lastDownload"],
              o["downloads"], o["descriptionFile"], o["mayBeEvicted"], o["usageRate"],
              o["wouldTake"], o["fileMissing"], o["descriptionMissing"], o["damaged"])
    else:
        print(o["kind"], o["name"], o["path"].endswith("/FILES/" + o["name"]))
)py";
    board.WriteFile("summary.py", script);
    // Errors go into summary.txt as well, so a Python traceback appears in the failure message
    // below.
    int status = std::system(
        ("cd '" + board.directory + "' && python3 summary.py > summary.txt 2>&1").c_str());
    EXPECT_EQ(status, 0) << board.ReadFile("summary.txt");
    // Python prints JSON null as None. A usage rate appears just for slots 3 and 4, the ones that
    // may be evicted. Slot 5's length byte of 30 is cut to the 20 characters of the field, so its
    // uploader reads as ME followed by 18 zero characters, and its name keeps the real 0x1B that
    // the table draws as an arrow.
    EXPECT_EQ(board.ReadFile("summary.txt"),
              "board 8 20 6 2026-12-20 2 False True\n"
              "record 1 False True NEW.ZIP 5 5 Y STAFF 2026-12-20 None 0 NEW.S-D False None "
              "False False False False\n"
              "record 2 True True None None None None None None None None None False None True "
              "False False False\n"
              "record 3 False True OLD.ZIP 7 S A A VERY LONG UPLOADER 2025-11-15 None 0 OLD.S-D "
              "True 0 False False True False\n"
              "record 4 False True BUSY.ARC 1 E B JOE 2025-11-15 2026-11-30 100 BUSY.S-D True 70 "
              "False True False False\n"
              "record 5 False True RéSUM\x1B.ZIP 3 3 Q ME" +
                  std::string(18, '\0') +
                  " 2026-12-20 None 0 NEW.S-D False None False True False True\n"
                  "record 6 False True FUTURE.ZIP 2 2 C JOE 2027-01-19 None 0 FUTURE.S-D False "
                  "None False False False False\n"
                  "record 7 False False BEYOND.ZIP 2 2 C JOE 2025-11-15 None 0 NEW.S-D False "
                  "None False True False False\n"
                  "record 8 True False None None None None None None None None None False None "
                  "False False False False\n"
                  "unnamedFile NEW.ARC True\n"
                  "unnamedFile readme.txt True\n");
}

// The slot that --list names is the one the GIVE then takes, on lists with
// and without a free slot within the limit.
TEST_F(ListView, NamesTheSlotThatTheGiveThenTakes) {
    // Three rounds go through slots 2, 3 and 4: the free slot first, then the two old entries,
    // lowest usage rate first.
    for (int round = 0; round < 3; ++round) {
        // board.Run is used instead of List(), since each GIVE changes the list and `before` no
        // longer matches from the second round on.
        RunResult listed = board.Run({"--list", "--json"}, {.date = kDate});
        ASSERT_EQ(listed.exitCode, 0);
        std::size_t at = listed.lines[0].find("\"wouldTake\":");
        ASSERT_NE(at, std::string::npos) << listed.lines[0];
        // The key with its quotes and colon is 12 characters long, so the value starts at at + 12
        // and runs to the next comma. For "wouldTake":2, the comma is at at + 13, which leaves the
        // one character 2.
        std::string slot = listed.lines[0].substr(at + 12, listed.lines[0].find(',', at) - at - 12);
        std::string name = "GIVEN" + std::to_string(round);
        board.WriteFile("FILES/" + name + ".ZIP", "data");
        RunResult given = board.Run({name + ".ZIP", "5", "Y"}, {.date = kDate});
        ASSERT_EQ(given.exitCode, 0) << given.output;
        // Byte 0 of a record is the length of the name, so the name itself is compared from byte
        // 1.
        EXPECT_EQ(board.ReadRecord(std::stoul(slot)).substr(1, name.size()), name)
            << "round " << round << ": --list named slot " << slot;
    }
    // Slot 2 was free; then record 3 (usage rate 0) and record 4 (70) gave
    // up their slots, the old entries' files deleted.
    EXPECT_FALSE(board.Exists("FILES/old.zip"));
}

TEST_F(ListView, AMissingOrDamagedConfigurationIsOneLineAndNeverRecreated) {
    // A file of 100 bytes is too short for a configuration, which makes the load fail at the end
    // of the file.
    board.WriteConfig(std::string(100, '\0'));
    RunResult run = List();
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              "brimfold: VANTRELL.CFG: Attempt to read past end of file; a GIVE would ask to "
              "recreate it\n");
    // The short file must still be there unchanged: a listing reports the damage and leaves the
    // repair to a GIVE.
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), std::string(100, '\0'));

    std::remove(board.Path("VANTRELL.CFG").c_str());
    run = List();
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.errors,
              "brimfold: VANTRELL.CFG is missing; a GIVE would make one of default values\n");
    // Neither the configuration nor MESSAGES may appear as a side effect of a listing that failed.
    EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
    EXPECT_FALSE(board.Exists("MESSAGES"));

    // A whole configuration is put back first, so that the missing list is what stops the next
    // run.
    board.WriteConfig(ConfigBytes(6));
    std::remove(board.Path("VANTRELL.SOF").c_str());
    // List() would compare the deleted list with `before`, so the run is started directly.
    run = board.Run({"--list"}, {.date = kDate});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.errors.find("Can not open"), std::string::npos) << run.errors;
    EXPECT_FALSE(board.Exists("VANTRELL.SOF"));
}

TEST_F(ListView, ShowsAListOfAnyBytesAndNeverChangesIt) {
    RequireProgram("python3", "the JSON lines are read back by Python's json module");
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
    std::mt19937 random(20261220);
    for (int round = 0; round < 10; ++round) {
        // The size is anything from 0 to one byte short of 60 records, so a list may be empty and
        // will usually end in a partial record.
        std::string bytes(static_cast<std::size_t>(random() % (60 * kListRecordSize)), '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        board.WriteFile("VANTRELL.SOF", bytes);
        // List() compares with `before`, so it has to follow each new list.
        before = bytes;
        RunResult table = List();
        EXPECT_EQ(table.exitCode, 0) << "round " << round << ": " << table.errors;
        RunResult json = List({"--list", "--json"});
        EXPECT_EQ(json.exitCode, 0) << "round " << round << ": " << json.errors;
        std::size_t records = 0;
        for (const std::string& line : json.lines) {
            records += line.rfind("{\"kind\":\"record\"", 0) == 0 ? 1 : 0;
        }
        // The division drops a partial record at the end: with records of 51 bytes, a list of 130
        // bytes must give 2 record lines.
        EXPECT_EQ(records, bytes.size() / kListRecordSize) << "round " << round;
        board.WriteFile("list.json", json.output);
        // Opening the file as UTF-8 makes Python reject stray bytes as well as bad JSON, so both
        // kinds of fault give a non-zero status.
        int parsed = std::system(("cd '" + board.directory +
                                  "' && python3 -c 'import json; [json.loads(l) for l in "
                                  "open(\"list.json\", encoding=\"utf-8\")]'")
                                     .c_str());
        EXPECT_EQ(parsed, 0) << "round " << round;
    }
}

TEST_F(ListView, ReadsABoardThatMayOnlyBeReadAndNeverWaitsForAGive) {
    // As a user who may not write the board's files.
    std::system(
        ("chmod a-w '" + board.Path("VANTRELL.SOF") + "' '" + board.Path("VANTRELL.CFG") + "'")
            .c_str());
    // The mode bits alone would not hold back a test run as root, which may write regardless of
    // them, hence the unprivileged run.
    RunResult run = board.Run({"--list"}, {.date = kDate, .unprivileged = true});
    EXPECT_EQ(run.exitCode, 0) << run.errors;

    // A GIVE holds the list's lock: the listing goes on all the same.
    int held = ::open(board.Path("VANTRELL.SOF").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // flock gives an exclusive lock on a read-only handle too, and it blocks any other open of the
    // file that asks for a lock, including one in another process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The lock is held until after this run has returned. The limit of 10 seconds turns a listing
    // that waits for it into a failed check instead of a test that hangs.
    run = board.Run({"--list"}, {.date = kDate, .timeoutSeconds = 10});
    ::close(held);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
}

} // namespace
