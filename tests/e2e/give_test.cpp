// The GIVE command run as a user runs it: the command line, placing a file
// on the list (renewal, the first empty slot, eviction), the outcome lines
// and the exit codes, with the list's bytes checked after every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"

namespace {

// The runs are given this date by default, so that ages counted in days come out the same whenever
// the tests are run.
constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);
// The list's calendar counts years of 365 days from 1988-01-01, which is day 1: 38 x 365 + 354 (20
// December as a day of its year) = 14224. Leap days are not counted, so a true difference of dates
// would come out 10 higher here.
static_assert(kToday == 14224);

// An entry as a test reads it back: only the counted characters of the texts.
std::string Show(const std::string& record) {
    // The offsets below reach up to byte 50, so a string of another length is turned away before
    // it is indexed.
    if (record.size() != kListRecordSize) {
        return "(no record)";
    }
    // Each text is a length byte followed by a field of fixed capacity. The length is cut to the
    // capacity, so a damaged length byte of 200 in an 8 character field shows 8 characters and
    // does not run into the next field. The cast keeps bytes from 128 up from turning negative.
    auto text = [&](std::size_t at, std::size_t capacity) {
        std::size_t length = std::min<std::size_t>(std::uint8_t(record[at]), capacity);
        return record.substr(at + 1, length);
    };
    // Numbers lie low byte first: the bytes 0x90 0x37 give 0x3790 = 14224. Both bytes must be made
    // unsigned before they are joined, or a low byte from 0x80 up would be sign-extended over the
    // high one.
    auto word = [&](std::size_t at) {
        return std::uint16_t(std::uint8_t(record[at]) | std::uint8_t(record[at + 1]) << 8);
    };
    // The length byte of the name alone decides that a slot is empty. The rest of such a record
    // may still hold the bytes of an earlier entry, and these are deliberately not shown.
    if (record[0] == 0) {
        return "(empty)";
    }
    // The two day numbers are shown signed and the download count unsigned, as the tests use them:
    // a day may be -30000, a count may be 65535. Area is taken as one raw byte, which need not be
    // ASCII.
    return text(0, 8) + "." + text(9, 3) + " desc " + text(13, 8) + " by " + text(22, 20) +
           " added " + std::to_string(std::int16_t(word(43))) + " downloads " +
           std::to_string(word(45)) + " last " + std::to_string(std::int16_t(word(47))) +
           " level " + std::to_string(std::uint8_t(record[49])) + " area " + record.substr(50, 1);
}

// Expected entries go through the same decoding as records read from the list. Two records that
// differ only in the bytes behind their texts therefore show alike; a test that cares about those
// bytes compares with EntryBytes instead.
std::string Show(const ListEntry& entry) {
    return Show(EntryBytes(entry));
}

// What the program writes for a given file.
ListEntry NewEntry(std::string root, std::string extension, std::uint8_t level, std::uint8_t area,
                   std::int16_t day = kToday) {
    // The description root is the file's own name, the entry is by STAFF, and both the download
    // count and the day of the last download start at 0. A renewal is expected to give the same
    // values, which is how the tests see that the statistics were reset.
    return {root, extension, root, "STAFF", day, 0, 0, level, area};
}

// A live entry that is too young to give up its slot.
ListEntry Recent(std::string name) {
    // Added and last downloaded today, so its age is 0 days on both counts and it cannot be
    // evicted. Its level 2, area A and 3 downloads differ from the values most tests give, so an
    // overwritten entry is noticed.
    return {name, "ZIP", name, "JOE", kToday, 3, kToday, 2, 'A'};
}

// A live entry added and last downloaded long ago.
ListEntry Old(std::string name, std::uint16_t downloads, std::int16_t daysSinceDownload,
              std::string descriptionRoot = "") {
    // Added 400 days ago, on day 13824, which is far past the 14 day limit: whether the entry may
    // be evicted then depends on daysSinceDownload alone, and its rank among others on downloads
    // and that same number. The subtractions are done in int, and braces do not accept the
    // narrowing of a value known only at run time, hence the casts.
    return {name,
            "ZIP",
            descriptionRoot.empty() ? name : descriptionRoot,
            "JOE",
            static_cast<std::int16_t>(kToday - 400),
            downloads,
            static_cast<std::int16_t>(kToday - daysSinceDownload),
            2,
            'A'};
}

// An entry without a name, which is what marks a slot as free.
const ListEntry kEmpty{};

// Compared with the whole of a run's output, so an extra line fails the test too. An eviction
// gives these same two lines: the program does not say that it removed an entry.
const std::vector<std::string> kPlaced = {"Checking the list...", "File placed on file list."};
// Goes with exit code 200, which sets a full list apart from the 255 of a missing file or a
// refused parameter.
const std::vector<std::string> kNoRoom = {
    "Checking the list...", "No place on list to put file -- try deleting some files."};

// GoogleTest builds a new fixture object for each test, so each one starts with a board of its
// own. SetUp leaves it configured, with an empty FILES directory but no list; a test has to put a
// list there before a run can place anything.
class Give : public ::testing::Test {
  protected:
    void SetUp() override {
        // With a configuration present a run does not stop to make one. Tests about the limit or
        // the guest level write another over it.
        board.WriteConfig(ConfigBytes());
        board.MakeDirectory("FILES");
    }

    void AddFile(const std::string& name) { board.WriteFile("FILES/" + name, "data of " + name); }

    // The leading :: is needed: inside the class the plain name finds this member, which hides the
    // function of the same name that takes a board.
    void PutList(const std::vector<ListEntry>& entries) { ::PutList(board, entries); }

    // Builds its options anew on each call, so threads may call it at the same time without
    // sharing them. Passing a date replaces the fixed one for that run.
    RunResult Run(const std::vector<std::string>& arguments, const char* date = kDate) {
        RunOptions options;
        options.date = date;
        return board.Run(arguments, options);
    }

    // Reads the file again at each call, so a copy taken before a run stays as the state to
    // compare with.
    std::string List() const { return board.ReadFile("VANTRELL.SOF"); }

    Board board;
};

// ---- placement ----------------------------------------------------------------------

TEST_F(Give, PutsTheFileIntoTheFirstEmptySlot) {
    // The directory given with the file plays no part, and an empty slot
    // beats an old entry found before it.
    AddFile("NEW.ZIP");
    // The old entry's file is really there, so its loss would show if the program evicted instead
    // of using the empty slot.
    AddFile("OLD.ZIP");
    // OLD has no downloads in 300 days and would be the first choice for an eviction. Of the two
    // empty slots, records 3 and 4, the earlier has to be taken.
    PutList({Recent("ONE"), Old("OLD", 0, 300), kEmpty, kEmpty});
    std::string before = List();
    // File name and area are given in lower case and must arrive in the record in upper case, as
    // NEW.ZIP and Y.
    RunResult run = Run({"C:\\UPLOAD\\new.zip", "5", "y"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.lines, kPlaced);
    std::string after = List();
    // Stops the test here if the list changed its length, because substr throws when it is asked
    // to start beyond the end.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(board.ReadRecord(3), EntryBytes(NewEntry("NEW", "ZIP", 5, 'Y')));
    // Records are 51 bytes long, so records 1 and 2 are bytes 0 to 101, and record 4 starts at
    // byte 153. Together with the comparison of record 3 this covers the whole list.
    EXPECT_EQ(after.substr(0, 2 * 51), before.substr(0, 2 * 51));
    EXPECT_EQ(after.substr(3 * 51), before.substr(3 * 51));
    EXPECT_TRUE(board.Exists("FILES/OLD.ZIP"));
}

TEST_F(Give, BoardsOwnKeepsTheOldBytesAfterTheTextsOfARecordItWrites) {
    // An empty slot that once held LONGNAME.TXT by SOMEBODY: the characters
    // past the new, shorter texts stay as they were.
    AddFile("AB.C");
    ListEntry old{"LONGNAME", "TXT", "LONGDESC", "SOMEBODY", 1, 2, 3, 4, 'Z'};
    std::string slot = EntryBytes(old);
    // Clearing the length byte of the name empties the slot and leaves the other 50 bytes in
    // place.
    slot[0] = 0;
    board.WriteFile("VANTRELL.SOF", slot);
    RunResult run = Run({"ab.c", "S", "q"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string expected = slot;
    std::string fresh = EntryBytes(NewEntry("AB", "C", 7, 'Q'));
    // These are the length bytes and the counted characters of AB, C, AB and STAFF. The name
    // field, for example, becomes 2, A, B and keeps NGNAME behind them; in the uploader's field
    // ODY of SOMEBODY stays behind STAFF.
    for (std::size_t at : {0, 1, 2, 9, 10, 13, 14, 15, 22, 23, 24, 25, 26, 27}) {
        expected[at] = fresh[at];
    }
    // The numbers have no unused part, so all 8 bytes are new: three words of 2 bytes, then level
    // and area of 1 byte each.
    expected.replace(43, 8, fresh.substr(43, 8));
    EXPECT_EQ(board.ReadRecord(1), expected);
    // A reader that respects the length bytes sees the new entry and nothing of the old one.
    EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("AB", "C", 7, 'Q')));
}

// The record's bytes with every byte after each text's length set to tail.
std::string WithTail(const ListEntry& entry, char tail) {
    std::string bytes = EntryBytes(entry);
    const std::pair<std::size_t, std::size_t> texts[] = {{0, 8}, {9, 3}, {13, 8}, {22, 20}};
    for (auto [at, capacity] : texts) {
        // Starts behind the last counted character and ends with the field: for NEW in the 8
        // character field that is bytes 4 to 8. Length bytes and numbers keep their values, so the
        // record still reads as the same entry.
        for (std::size_t i = 1 + std::uint8_t(bytes[at]); i <= capacity; ++i) {
            bytes[at + i] = tail;
        }
    }
    return bytes;
}

TEST_F(Give, BoardsOwnBuildsTheNewEntryOnTheRecordTheSlotSearchEndsAt) {
    // The bytes after the texts of the record written come from one record
    // of the list: the renewed one; else the first empty record, although
    // the name is looked for further on; else, for an eviction, the last
    // record within the limit, not the evicted one.
    AddFile("NEW.ZIP");
    // Every record in a case's list has a tail letter of its own, so the letter found behind the
    // new texts tells which record they were laid over. slot is where the entry must land, tail
    // the letter it must carry.
    struct Case {
        const char* what;
        std::vector<std::string> list;
        std::size_t slot;
        char tail;
    };
    const ListEntry emptied{"", "", "", "", 0, 0, 0, 0, 0};
    // In the eviction case record 1 gives up its slot, but the limit of 3 ends the search at
    // record 3: the new entry carries its c, neither the i of the evicted record nor the d of the
    // record beyond the limit.
    const Case cases[] = {
        {"a renewal",
         {WithTail(Recent("A"), 'a'), WithTail({"NEW", "ARC", "N", "J", 1, 2, 3, 4, 'Z'}, 'r'),
          WithTail(Recent("B"), 'b')},
         2,
         'r'},
        {"an empty slot before the end",
         {WithTail(Recent("A"), 'a'), WithTail(emptied, 'e'), WithTail(Recent("B"), 'b'),
          WithTail(emptied, 'f')},
         2,
         'e'},
        {"an eviction",
         {WithTail(Old("IDLE", 0, 100), 'i'), WithTail(Recent("B"), 'b'),
          WithTail(Recent("C"), 'c'), WithTail(Recent("D"), 'd')},
         1,
         'c'},
    };
    // The limit of 3 has to be set before the runs, since the eviction case depends on the fourth
    // record being out of reach.
    board.WriteConfig(ConfigBytes(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string list;
        for (const std::string& record : c.list) {
            list += record;
        }
        board.WriteFile("VANTRELL.SOF", list);
        RunResult run = Run({"NEW.ZIP", "5", "Y"});
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        // Compares all 51 bytes. Show would not do here, as it leaves out the very bytes this test
        // is about.
        EXPECT_EQ(board.ReadRecord(c.slot), WithTail(NewEntry("NEW", "ZIP", 5, 'Y'), c.tail));
        std::string after = List();
        ASSERT_EQ(after.size(), list.size());
        // The record that lent its tail bytes must itself be unchanged when it is not the one
        // written: in the eviction case record 3 is only read.
        for (std::size_t k = 1; k <= c.list.size(); ++k) {
            if (k != c.slot) {
                EXPECT_EQ(board.ReadRecord(k), c.list[k - 1]) << "record " << k;
            }
        }
    }
}

TEST_F(Give, RenewsAnEntryOfTheSameNameInPlace) {
    AddFile("NEW.ZIP");
    ListEntry old{"NEW", "ARC", "OTHER", "JOE", 50, 900, 60, 2, 'A'};
    // An empty slot stands before the entry. The renewal must still win, so the program may not
    // settle on the first empty slot until it has looked for the name in the rest of the records
    // within the limit.
    PutList({kEmpty, old, kEmpty});
    RunResult run = Run({"new.zip", "8", "q"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"Checking the list...", "NEW is already on the list.",
                                        "Resetting statistics."}));
    // The extension changes from ARC to ZIP along with level, area and counts. Compared as shown,
    // since the two last characters of the old description root OTHER may remain behind NEW.
    EXPECT_EQ(Show(board.ReadRecord(2)), Show(NewEntry("NEW", "ZIP", 8, 'Q')));
    EXPECT_EQ(board.ReadRecord(1), EntryBytes(kEmpty));
    EXPECT_EQ(board.ReadRecord(3), EntryBytes(kEmpty));
}

TEST_F(Give, BoardsOwnComparesNamesWithoutTheirExtensionAndWithCase) {
    // "new" in lower case is not the same name as NEW.
    AddFile("NEW.ZIP");
    // The name from the command line is in upper case when it is compared, so the entry "new" does
    // not match and is left alone; the file goes to the empty record 2.
    PutList({{"new", "ZIP", "new", "JOE", kToday, 0, 0, 1, 'A'}, kEmpty});
    RunResult run = Run({"NEW.ZIP", "1", "A"});
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_EQ(Show(board.ReadRecord(2)), Show(NewEntry("NEW", "ZIP", 1, 'A')));
}

TEST_F(Give, SaysSoWhenTheFileIsNotInTheFileDirectory) {
    // The file lies beside the program, not in FILES: it is not found there.
    board.WriteFile("NEW.ZIP", "here, not in FILES");
    // Both slots are free, so the missing file is the one thing that can stop this run.
    PutList({kEmpty, kEmpty});
    std::string before = List();
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.lines, std::vector<std::string>{"FILES\\NEW.ZIP was not found."});
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(List(), before);
}

// A host name longer than a DOS name is looked for as the DOS name it is cut
// to; when that is not found either, a line on standard error says so.
TEST_F(Give, ChosenSaysSoWhenANameThatWasCutToADosNameIsNotFound) {
    // This file's full name is what the user types, yet it must not be found: the program looks
    // for VERYLONG.ZIP, and the host's name is a different one.
    board.WriteFile("FILES/verylongname.zip", "the host's long name");
    PutList({kEmpty, kEmpty});
    std::string before = List();
    // errors is the whole expected text of standard error. It stays empty for a name that already
    // fits, such as absent.zip, so the notice appears just where cutting could explain the
    // failure.
    struct Case {
        const char* given;
        const char* line;
        const char* errors;
    };
    // The second case also shows that a directory given with / is dropped, and that the notice
    // quotes the last part of the path alone. There the name fits and the extension is what gets
    // cut, from 7 characters to 3.
    const Case cases[] = {
        {"verylongname.zip", "FILES\\VERYLONG.ZIP was not found.",
         "brimfold: \"verylongname.zip\" was looked for as VERYLONG.ZIP: a DOS name has at "
         "most 8 characters and an extension of 3\n"},
        {"../up/new.zipped", "FILES\\NEW.ZIP was not found.",
         "brimfold: \"new.zipped\" was looked for as NEW.ZIP: a DOS name has at most 8 "
         "characters and an extension of 3\n"},
        {"absent.zip", "FILES\\ABSENT.ZIP was not found.", ""},
    };
    for (const Case& c : cases) {
        RunResult run = Run({c.given, "5", "Y"});
        EXPECT_EQ(run.exitCode, 255) << c.given;
        EXPECT_EQ(run.lines, std::vector<std::string>{c.line}) << c.given;
        EXPECT_EQ(run.errors, c.errors) << c.given;
    }
    EXPECT_EQ(List(), before);
}

TEST_F(Give, MendedTakesNoNameWithWildcardsOrWithoutANameAsAFile) {
    AddFile("NEW.ZIP");
    // This file, like NEW.ZIP, makes the refusals mean something: the patterns would match a file
    // and ".ZIP" would find one if the name were simply handed to the host.
    board.WriteFile("FILES/.ZIP", "a host file without a name part");
    PutList({kEmpty, kEmpty});
    std::string before = List();
    struct Case {
        const char* given;
        const char* line;
    };
    // A path that ends in a backslash and an empty parameter both leave neither name nor
    // extension, so the message shows just the dot between them.
    const Case cases[] = {
        {"*.ZIP", "FILES\\*.ZIP was not found."}, {"NE?.ZIP", "FILES\\NE?.ZIP was not found."},
        {"NEW.*", "FILES\\NEW.* was not found."}, {"C:\\UPLOAD\\", "FILES\\. was not found."},
        {".ZIP", "FILES\\.ZIP was not found."},   {"", "FILES\\. was not found."},
    };
    for (const Case& c : cases) {
        RunResult run = Run({c.given, "5", "Y"});
        EXPECT_EQ(run.exitCode, 255) << c.given;
        EXPECT_EQ(run.lines, std::vector<std::string>{c.line}) << c.given;
        EXPECT_EQ(List(), before) << c.given;
    }
}

TEST_F(Give, MendedTakesADirectoryOfTheFileDirectoryAsNoFile) {
    // In any case of its letters, and also where a renewal would follow.
    board.MakeDirectory("FILES/NEW.ZIP");
    board.MakeDirectory("FILES/old.zip");
    // OLD is on the list already. Without the check for a directory the second case would renew
    // that entry for something that cannot be downloaded.
    PutList({kEmpty, Recent("OLD")});
    std::string before = List();
    const std::pair<const char*, const char*> cases[] = {
        {"NEW.ZIP", "FILES\\NEW.ZIP was not found."},
        {"old.zip", "FILES\\OLD.ZIP was not found."},
    };
    for (const auto& [given, line] : cases) {
        RunResult run = Run({given, "5", "Y"});
        EXPECT_EQ(run.exitCode, 255) << given;
        EXPECT_EQ(run.lines, std::vector<std::string>{line});
        EXPECT_EQ(List(), before) << given;
    }
    EXPECT_FALSE(board.Exists("BRIMFOLD.LOG")); // nothing changed, nothing told
}

TEST_F(Give, EndsWith200WhenTheListHasNoRoom) {
    AddFile("NEW.ZIP");
    // The lists are given as raw bytes because some of them are no whole number of records, which
    // a list of entries cannot express.
    struct Case {
        const char* what;
        std::string list;
    };
    // The partial pieces are zeros on purpose. Their first byte would pass for the empty name of a
    // free slot, but 30 or 20 bytes are less than the 51 of a record and must not count as one.
    const Case cases[] = {
        {"every entry young", EntryBytes(Recent("A")) + EntryBytes(Recent("B"))},
        {"no records at all", ""},
        {"only part of a record", std::string(30, '\0')},
        {"a partial record after full ones",
         EntryBytes(Recent("A")) + EntryBytes(Recent("B")) + std::string(20, '\0')},
    };
    for (const Case& c : cases) {
        // Each case replaces the list completely, so the order of the cases does not matter.
        board.WriteFile("VANTRELL.SOF", c.list);
        RunResult run = Run({"NEW.ZIP", "5", "Y"});
        EXPECT_EQ(run.exitCode, 200) << c.what << "\n" << run.output << run.errors;
        EXPECT_EQ(run.lines, kNoRoom) << c.what;
        EXPECT_EQ(List(), c.list) << c.what;
    }
}

TEST_F(Give, MendedNeverTouchesAPartialRecordAtTheEnd) {
    AddFile("NEW.ZIP");
    std::string tail(20, '\0');
    // The list is 51 + 51 + 20 = 122 bytes. Record 2 is free, so this run does write, unlike one
    // that finds no room.
    board.WriteFile("VANTRELL.SOF", EntryBytes(Recent("A")) + EntryBytes(kEmpty) + tail);
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.lines, kPlaced);
    std::string after = List();
    // A program that rounded the list up to whole records would leave 153 bytes here, one that cut
    // the remainder off 102.
    ASSERT_EQ(after.size(), 2 * 51 + tail.size());
    EXPECT_EQ(after.substr(51, 51), EntryBytes(NewEntry("NEW", "ZIP", 5, 'Y')));
    EXPECT_EQ(after.substr(102), tail);
}

// ---- eviction ---------------------------------------------------------------------

TEST_F(Give, EvictsTheLeastUsedOldEntryWithItsFiles) {
    AddFile("NEW.ZIP");
    for (const char* name : {"BUSY.ZIP", "IDLE.ZIP", "IDLE.S-D", "SOME.ZIP", "SOME.S-D"}) {
        AddFile(name);
    }
    // Rates: BUSY 40 x 14 / 20 = 28, IDLE 1 x 14 / 100 = 0, SOME 10 x 14 / 30 = 4.
    PutList({Old("BUSY", 40, 20), Recent("YOUNG"), Old("IDLE", 1, 100), Old("SOME", 10, 30)});
    // Level E is stored as the guest level of the configuration, which is 1 here.
    RunResult run = Run({"NEW.ZIP", "E", "B"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_EQ(Show(board.ReadRecord(3)), Show(NewEntry("NEW", "ZIP", 1, 'B')));
    // Evicting an entry removes both its file and its description file; the pairs of the entries
    // that stay are checked below.
    EXPECT_FALSE(board.Exists("FILES/IDLE.ZIP"));
    EXPECT_FALSE(board.Exists("FILES/IDLE.S-D"));
    for (const char* kept : {"BUSY.ZIP", "SOME.ZIP", "SOME.S-D", "NEW.ZIP"}) {
        EXPECT_TRUE(board.Exists(std::string("FILES/") + kept)) << kept;
    }
    EXPECT_EQ(Show(board.ReadRecord(1)), Show(Old("BUSY", 40, 20)));
    EXPECT_EQ(Show(board.ReadRecord(4)), Show(Old("SOME", 10, 30)));
}

TEST_F(Give, KeepsADescriptionFileThatAnotherLiveEntrySharesAnywhereInTheList) {
    // The limit bounds the search for a slot, here to records 1 and 2. The question whether a
    // description is shared has to be asked of the whole list, or USER would lose its description
    // to an eviction it had no part in.
    board.WriteConfig(ConfigBytes(2));
    AddFile("NEW.ZIP");
    AddFile("IDLE.ZIP");
    AddFile("SHARED.S-D");
    // The entry sharing SHARED stands beyond the limit of two records.
    PutList({Old("IDLE", 0, 100, "SHARED"),
             Recent("B"),
             Recent("C"),
             {"USER", "TXT", "SHARED", "X", kToday, 0, 0, 1, 'A'}});
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_FALSE(board.Exists("FILES/IDLE.ZIP"));
    EXPECT_TRUE(board.Exists("FILES/SHARED.S-D"));
    EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));
}

TEST_F(Give, DeletesADescriptionFileThatOnlyAnEmptySlotStillNames) {
    // The limit of 2 keeps the emptied record 3 out of the search for a slot. Within the limit it
    // would simply be filled, and no eviction would take place.
    board.WriteConfig(ConfigBytes(2));
    AddFile("NEW.ZIP");
    AddFile("SHARED.S-D");
    ListEntry gone{"GONE", "TXT", "SHARED", "X", kToday, 0, 0, 1, 'A'};
    std::string emptied = EntryBytes(gone);
    // The record still holds SHARED as its description root, but without a name it is no live
    // entry and must not keep the file.
    emptied[0] = 0;
    board.WriteFile("VANTRELL.SOF",
                    EntryBytes(Old("IDLE", 0, 100, "SHARED")) + EntryBytes(Recent("B")) + emptied);
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_FALSE(board.Exists("FILES/SHARED.S-D"));
    EXPECT_EQ(board.ReadRecord(3), emptied);
}

TEST_F(Give, GoesOnWhenTheEvictedEntrysFilesAreAlreadyGone) {
    AddFile("NEW.ZIP");
    // Neither IDLE.ZIP nor IDLE.S-D was made, so both deletions find nothing. That must not end
    // the run: the slot is still to be filled.
    PutList({Old("IDLE", 0, 100)});
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));
}

TEST_F(Give, MendedNeverDeletesOutsideTheFileDirectoryForADamagedEntry) {
    AddFile("NEW.ZIP");
    // FILES\..\KEEP.ZIP would lead to this file. The text ..\KEEP has 7 characters and so fits the
    // name field of an entry.
    board.WriteFile("KEEP.ZIP", "a file beside the list");
    board.WriteFile("KEEP.S-D", "its description");
    // An entry whose texts climb out of the file directory still gives up
    // its slot, but the files its texts name are left alone.
    PutList({{"..\\KEEP", "ZIP", "..\\KEEP", "JOE", static_cast<std::int16_t>(kToday - 400), 0, 0,
              2, 'A'}});
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_TRUE(board.Exists("KEEP.ZIP"));
    EXPECT_TRUE(board.Exists("KEEP.S-D"));
    EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));
}

TEST_F(Give, MendedNeverEvictsTheFilesTheNewEntryNeeds) {
    // Names on the list compare exactly, files are found whatever their case:
    // an old entry "new"/"zip" names the very file being given, and an old
    // entry whose description root is "New" names the new entry's
    // description file.
    struct Case {
        const char* what;
        ListEntry evicted;
        std::vector<std::string> kept;
    };
    // None of these names equals NEW exactly, so no case becomes a renewal and the single old
    // entry is evicted each time. With an empty extension the file name ends in a dot, as in
    // "NEW.ZIP.", which the host lookup takes as NEW.ZIP.
    const std::vector<Case> cases = {
        {"an old entry of the given file in other letters",
         {"new", "zip", "gone", "JOE", static_cast<std::int16_t>(kToday - 400), 0, 0, 2, 'A'},
         {"NEW.ZIP"}},
        {"an old entry whose description is the new entry's",
         {"OTHER", "ZIP", "New", "JOE", static_cast<std::int16_t>(kToday - 400), 0, 0, 2, 'A'},
         {"NEW.ZIP", "NEW.S-D"}},
        {"an old entry whose file is the new entry's description",
         {"new", "s-d", "X", "JOE", static_cast<std::int16_t>(kToday - 400), 0, 0, 2, 'A'},
         {"NEW.ZIP", "NEW.S-D"}},
        {"an old entry NEW.ZIP with an empty extension, found as NEW.ZIP",
         {"NEW.ZIP", "", "X", "JOE", static_cast<std::int16_t>(kToday - 400), 0, 0, 2, 'A'},
         {"NEW.ZIP", "NEW.S-D"}},
        {"an old entry NEW.S-D. with an empty extension, found as NEW.S-D",
         {"NEW.S-D.", "", "X", "JOE", static_cast<std::int16_t>(kToday - 400), 0, 0, 2, 'A'},
         {"NEW.ZIP", "NEW.S-D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files are made again for each case, because an eviction may delete those that the
        // new entry does not need, such as OTHER.ZIP in the second one.
        AddFile("NEW.ZIP");
        AddFile("NEW.S-D");
        AddFile("OTHER.ZIP");
        PutList({c.evicted});
        RunResult run = Run({"NEW.ZIP", "5", "Y"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.lines, kPlaced);
        EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));
        // The entry must give up its slot even though its file stays: protecting a file does not
        // protect the entry that names it.
        for (const std::string& kept : c.kept) {
            EXPECT_TRUE(board.Exists("FILES/" + kept)) << kept;
        }
    }
}

TEST_F(Give, MendedKeepsTheEvictedEntrysFileWhileAnotherLiveEntryNamesIt) {
    // The host finds a file whatever the case of its letters and without a
    // final dot: "dup"/"zip" names DUP.ZIP, and "DUP"/"" as well as "DUP."/""
    // name DUP. A file is named by an entry as its own file or as its
    // description file. The evicted entry (record 1, limit 2) names DUP.ZIP,
    // or the file of its extension, and the description file IDLE.S-D.
    const std::int16_t old = static_cast<std::int16_t>(kToday - 400);
    // hostFile is the name the evicted entry's file has on disk, and kept tells whether it must
    // outlive the eviction. The last two cases differ from the evicted name in the extension or in
    // length, so nothing protects the file there.
    struct Case {
        const char* what;
        std::string evictedName;
        std::string evictedExtension;
        ListEntry other; // record 3, beyond the limit
        std::string hostFile;
        bool kept;
    };
    const Case cases[] = {
        {"the same name beyond the limit",
         "DUP",
         "ZIP",
         {"DUP", "ZIP", "OTHER", "X", kToday, 0, 0, 1, 'A'},
         "DUP.ZIP",
         true},
        {"the same name in other letters",
         "DUP",
         "ZIP",
         {"dup", "zip", "OTHER", "X", kToday, 0, 0, 1, 'A'},
         "DUP.ZIP",
         true},
        {"an empty extension and a final dot",
         "DUP",
         "",
         {"DUP.", "", "OTHER", "X", kToday, 0, 0, 1, 'A'},
         "DUP",
         true},
        {"the other's description file",
         "dup",
         "S-D",
         {"OTHER", "ZIP", "Dup", "X", kToday, 0, 0, 1, 'A'},
         "DUP.S-D",
         true},
        {"another extension",
         "DUP",
         "ZIP",
         {"DUP", "ARJ", "OTHER", "X", kToday, 0, 0, 1, 'A'},
         "DUP.ZIP",
         false},
        {"a longer name",
         "DUP",
         "ZIP",
         {"DUP1", "ZIP", "OTHER", "X", kToday, 0, 0, 1, 'A'},
         "DUP.ZIP",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Record 1 is the one entry that can be evicted: record 2 is young, and record 3 lies
        // beyond the limit and so takes part only as another owner of the file.
        board.WriteConfig(ConfigBytes(2));
        AddFile("NEW.ZIP");
        AddFile(c.hostFile);
        AddFile("IDLE.S-D");
        PutList({{c.evictedName, c.evictedExtension, "IDLE", "JOE", old, 0, 0, 2, 'A'},
                 Recent("B"),
                 c.other});
        RunResult run = Run({"NEW.ZIP", "5", "Y"});
        EXPECT_EQ(run.lines, kPlaced);
        EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));
        EXPECT_EQ(board.Exists("FILES/" + c.hostFile), c.kept);
        // No other entry names IDLE.S-D, so it goes in each case. This shows that the eviction
        // really ran and that the two files are judged separately.
        EXPECT_FALSE(board.Exists("FILES/IDLE.S-D"));
    }
}

TEST_F(Give, MendedKeepsADescriptionFileThatAnotherEntryNamesAsItsOwnFile) {
    AddFile("NEW.ZIP");
    AddFile("IDLE.ZIP");
    AddFile("SHARED.S-D");
    // The claim here comes from a name and extension, not from a description root: "shared" and
    // "s-d" together name the file that IDLE uses as its description. Comparing description roots
    // alone would miss it.
    PutList({Old("IDLE", 0, 100, "SHARED"), {"shared", "s-d", "X", "X", kToday, 0, 0, 1, 'A'}});
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_FALSE(board.Exists("FILES/IDLE.ZIP"));
    EXPECT_TRUE(board.Exists("FILES/SHARED.S-D"));
}

TEST_F(Give, MendedKeepsADescriptionFileThatAnEntryNamesInOtherLetters) {
    AddFile("NEW.ZIP");
    AddFile("IDLE.ZIP");
    AddFile("SHARED.S-D");
    // The roots differ in case but lead to the same file on the host, so an exact comparison would
    // delete the description USER still needs.
    PutList({Old("IDLE", 0, 100, "shared"), {"USER", "TXT", "SHARED", "X", kToday, 0, 0, 1, 'A'}});
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_FALSE(board.Exists("FILES/IDLE.ZIP"));
    EXPECT_TRUE(board.Exists("FILES/SHARED.S-D"));
}

TEST_F(Give, MendedTakesADescriptionRootAsSharedOnlyForTheSameLettersInAnyCase) {
    // lengthByte overrides the length stored with the evicted root, and 0 leaves it as EntryBytes
    // made it. kept is true where the other entry's root counts as the same and the description
    // file has to stay.
    struct Case {
        const char* what;
        std::string evictedRoot;
        std::uint8_t lengthByte; // the evicted root's length byte; 0: its length
        std::string otherRoot;
        std::string hostFile; // the evicted entry's description file
        bool kept;
    };
    // The pairs ` and @, { and [, and the bytes 0xE1 and 0xC1 are 0x20 apart, just as a and A are.
    // A comparison that merely ignored that bit would take them for equal and keep the file, so
    // case may be ignored for A to Z alone.
    const Case cases[] = {
        {"eight letters in other case", "GAME0001", 0, "game0001", "GAME0001.S-D", true},
        {"eight letters, the last differs", "GAME0001", 0, "GAME0002", "GAME0001.S-D", false},
        {"a shorter root of the same letters", "GAME0001", 0, "GAME000", "GAME0001.S-D", false},
        {"a length byte beyond the field", "ABCDEFGH", 200, "abcdefgh", "ABCDEFGH.S-D", true},
        {"` and @ are no letters", "X`", 0, "X@", "X`.S-D", false},
        {"{ and [ are no letters", "X{", 0, "X[", "X{.S-D", false},
        {"CP437 letters keep their case", "\xE1", 0, "\xC1", "\xC3\x9F.S-D", false}, // ß
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddFile("NEW.ZIP");
        AddFile(c.hostFile);
        std::string evicted = EntryBytes(Old("IDLE", 0, 100, c.evictedRoot));
        if (c.lengthByte != 0) {
            // Byte 13 is the length byte of the description root. A value of 200 must be read as
            // the 8 characters the field can hold, which makes the root ABCDEFGH again.
            evicted[13] = static_cast<char>(c.lengthByte);
        }
        board.WriteFile("VANTRELL.SOF", evicted + EntryBytes({"USER", "TXT", c.otherRoot, "X",
                                                              kToday, 0, 0, 1, 'A'}));
        RunResult run = Run({"NEW.ZIP", "5", "Y"});
        EXPECT_EQ(run.lines, kPlaced);
        EXPECT_EQ(board.Exists("FILES/" + c.hostFile), c.kept);
    }
}

// The entries before the evicted one are read again only where the pass's
// sketch of their names says they may name its files: for a record that
// does, it must never say no, whichever way the pass took the record. Record
// 1 names a file of record 2, the entry evicted: through a description root
// that is its name but for the last of eight letters, taken in the pass's
// run of records; through the root of an entry taken step by step, since it
// was the one to evict until record 2 beat it; through a name of eight
// letters (record 2's description file is another, so that only its own
// file is looked for). The last rows are alike but name no file of record 2.
TEST_F(Give, MendedKeepsAFileThatAnEntryBeforeTheEvictedOneNames) {
    struct Case {
        const char* what;
        ListEntry before;     // record 1
        ListEntry evicted;    // record 2
        std::string hostFile; // a file of record 2's
        bool kept;
    };
    const ListEntry game0001{"GAME0001", "ZIP", "GAME0004", "JOE", kToday, 3, kToday, 2, 'A'};
    const Case cases[] = {
        {"a root that is the name but for its eighth letter", game0001, Old("GAME0004", 0, 100),
         "GAME0004.S-D", true},
        {"the root of the entry that was to be evicted before",
         Old("AAA", 40, 20, "SHARED"), // a rate of 28
         Old("SHARED", 0, 100), "SHARED.S-D", true},
        {"a name of eight letters", Recent("LONGNAME"), Old("LONGNAME", 0, 100, "IDLE"),
         "LONGNAME.ZIP", true},
        {"a root of another eighth letter", game0001, Old("GAME0005", 0, 100), "GAME0005.S-D",
         false},
        {"a name of another eighth letter", Recent("LONGNAMF"), Old("LONGNAME", 0, 100, "IDLE"),
         "LONGNAME.ZIP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddFile("NEW.ZIP");
        AddFile(c.hostFile);
        PutList({c.before, c.evicted});
        RunResult run = Run({"NEW.ZIP", "5", "Y"});
        EXPECT_EQ(run.lines, kPlaced);
        EXPECT_EQ(Show(board.ReadRecord(1)), Show(c.before));
        EXPECT_EQ(Show(board.ReadRecord(2)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));
        EXPECT_EQ(board.Exists("FILES/" + c.hostFile), c.kept);
    }
}

TEST_F(Give, EvictsOnlyEntriesMoreThan14DaysOldOnBothCounts) {
    AddFile("NEW.ZIP");
    // The dates are those of the list's one entry. With no free slot to fall back on, the run
    // either evicts it and ends with 0, or finds no room and ends with 200.
    struct Case {
        const char* what;
        std::int16_t dateAdded;
        std::int16_t lastDownload;
        bool evicted;
    };
    // More than 14 days means 15 or more. A last download on day 0 stands for none and does not
    // protect the entry. For day -30000 the age is 14224 + 30000 = 44224, which in 16 bits becomes
    // 44224 - 65536 = -21312, so the entry counts as not yet old.
    const Case cases[] = {
        {"added 14 days ago", kToday - 14, 0, false},
        {"added 15 days ago, never downloaded", kToday - 15, 0, true},
        {"added 15, downloaded 14 days ago", kToday - 15, kToday - 14, false},
        {"added and downloaded 15 days ago", kToday - 15, kToday - 15, true},
        {"added in the future", kToday + 100, 0, false},
        // 16-bit differences: today - (-30000) wraps to a negative number of days.
        {"added on a day that wraps", -30000, 0, false},
        {"downloaded on a day that wraps", kToday - 100, -30000, false},
    };
    for (const Case& c : cases) {
        ListEntry entry{"OLD", "ZIP", "OLD", "JOE", c.dateAdded, 0, c.lastDownload, 2, 'A'};
        PutList({entry});
        RunResult run = Run({"NEW.ZIP", "5", "Y"});
        EXPECT_EQ(run.exitCode, c.evicted ? 0 : 200) << c.what;
        // An entry that may not be evicted must also be unchanged in every shown field, not merely
        // still present.
        EXPECT_EQ(Show(board.ReadRecord(1)),
                  c.evicted ? Show(NewEntry("NEW", "ZIP", 5, 'Y')) : Show(entry))
            << c.what;
    }
}

TEST_F(Give, ChoosesTheLowestRateAndTheEarlierOfEqualOnes) {
    AddFile("NEW.ZIP");
    // first and second are records 1 and 2, and evicted is the number of the one that must give
    // way. Both are old enough, so the rate alone decides.
    struct Case {
        const char* what;
        ListEntry first, second;
        std::size_t evicted;
    };
    // Rates are whole numbers. In the second case 14 x 14 / 30 is 6 against A's 7. In the last one
    // 65535 x 14 = 917490 gives 61166 over 15 days and 57343 over 16, so B goes; the product needs
    // more than 16 bits.
    const Case cases[] = {
        // 10 x 14 / 20 = 7 and 15 x 14 / 30 = 7.
        {"a tie", Old("A", 10, 20), Old("B", 15, 30), 1},
        {"the second lower", Old("A", 10, 20), Old("B", 14, 30), 2},
        // 4700 x 14 = 65800: wrapped in 16 bits it would give 264 / 15 = 17 and
        // make the much-downloaded A look less used than B (100 x 14 / 15 = 93).
        {"a much-downloaded entry", Old("A", 4700, 15), Old("B", 100, 15), 2},
        {"the most downloads there can be", Old("A", 65535, 15), Old("B", 65535, 16), 2},
    };
    for (const Case& c : cases) {
        PutList({c.first, c.second});
        RunResult run = Run({"NEW.ZIP", "5", "Y"});
        EXPECT_EQ(run.exitCode, 0) << c.what;
        EXPECT_EQ(Show(board.ReadRecord(c.evicted)), Show(NewEntry("NEW", "ZIP", 5, 'Y')))
            << c.what;
        // With two records the one not evicted is the other one, and it has to stand where it was.
        const ListEntry& kept = c.evicted == 1 ? c.second : c.first;
        EXPECT_EQ(Show(board.ReadRecord(c.evicted == 1 ? 2 : 1)), Show(kept)) << c.what;
    }
}

// ---- the list limit ------------------------------------------------------------------

TEST_F(Give, LooksOnlyAtRecordsWithinTheLimit) {
    // With a limit of 3 the name at record 5 and the free slot at record 4 are both invisible,
    // which leaves record 2 as the only place.
    board.WriteConfig(ConfigBytes(3));
    AddFile("NEW.ZIP");
    // NEW stands at record 5, beyond the limit: the file gets a second entry.
    PutList({Recent("A"), kEmpty, Recent("C"), kEmpty, Recent("NEW")});
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.lines, kPlaced);
    EXPECT_EQ(Show(board.ReadRecord(2)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));
    EXPECT_EQ(Show(board.ReadRecord(5)), Show(Recent("NEW")));

    // Empty slots beyond the limit are never used.
    PutList({Recent("A"), Recent("B"), Recent("C"), kEmpty});
    // The three young entries within the limit cannot be evicted, so the run must report no room
    // although a free slot lies directly behind them.
    run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 200);
    EXPECT_EQ(board.ReadRecord(4), EntryBytes(kEmpty));
}

TEST_F(Give, BoardsOwnExaminesTheFirstRecordEvenWithALimitOfZero) {
    // The first record is examined before the limit is compared, so limits of 0 and below act like
    // a limit of 1. The three parts show it for an empty slot, for a full list and for a renewal.
    board.WriteConfig(ConfigBytes(0));
    AddFile("NEW.ZIP");
    PutList({kEmpty, kEmpty});
    EXPECT_EQ(Run({"NEW.ZIP", "5", "Y"}).lines, kPlaced);
    EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));

    // The free record 2 is not reached: one record is examined, not the whole list.
    PutList({Recent("A"), kEmpty});
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 200);
    EXPECT_EQ(board.ReadRecord(2), EntryBytes(kEmpty));

    // A negative limit must not be taken as a huge unsigned one, nor stop the name in record 1
    // from being found.
    board.WriteConfig(ConfigBytes(-5));
    PutList({Recent("NEW"), kEmpty});
    run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines[1], "NEW is already on the list.");
}

TEST_F(Give, MendedFindsItsRecordsInAListOfMoreThan65535) {
    // Record numbers held in 16 bits would wrap at 65536 and read or write
    // records near the start of the list instead.
    board.WriteConfig(ConfigBytes(1000000));
    AddFile("NEW.ZIP");
    AddFile("RENEW.ZIP");
    std::string list;
    std::string young = EntryBytes(Recent("FULL"));
    // 65536 young entries fill the range of 16-bit numbers, so record 65537 would wrap to 1 and
    // record 65538 to 2.
    for (int k = 0; k < 65536; ++k) {
        list += young;
    }
    list += EntryBytes(kEmpty);          // record 65537
    list += EntryBytes(Recent("RENEW")); // record 65538
    list += EntryBytes(kEmpty);          // record 65539
    board.WriteFile("VANTRELL.SOF", list);

    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.lines, kPlaced);
    // The first run takes the earlier of the two free slots. The later one must still be empty at
    // the end, after the renewal between them.
    EXPECT_EQ(Show(board.ReadRecord(65537)), Show(NewEntry("NEW", "ZIP", 5, 'Y')));

    run = Run({"RENEW.ZIP", "6", "Z"});
    EXPECT_EQ(run.lines[1], "RENEW is already on the list.");
    EXPECT_EQ(Show(board.ReadRecord(65538)), Show(NewEntry("RENEW", "ZIP", 6, 'Z')));

    std::string after = List();
    ASSERT_EQ(after.size(), list.size());
    // Whatever a wrapped number would have hit lies in these first 3,342,336 bytes, so they are
    // compared as a whole.
    EXPECT_EQ(after.substr(0, 65536 * 51), list.substr(0, 65536 * 51));
    EXPECT_EQ(board.ReadRecord(65539), EntryBytes(kEmpty));
}

TEST_F(Give, ChosenLosesNoEntryWhenRunsStartTogether) {
    // Each run reads the list, picks the first empty slot and writes it; the
    // runs must take turns, or two of them take the same slot. One round may
    // pass by luck, so there are a few.
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i) {
        names.push_back("F" + std::to_string(i));
        AddFile(names.back() + ".ZIP");
    }
    // Sorted as text, F10 comes before F2. The names read back are sorted the same way, because
    // the order in which the runs get their turn is open.
    std::sort(names.begin(), names.end());
    for (int round = 1; round <= 5; ++round) {
        // There are exactly as many slots as files. If two runs took the same slot, one name would
        // be missing and one record would remain empty.
        board.MakeFileList(20);
        // Given its full size before the threads start, so each thread writes its own element and
        // the vector does not move while they run.
        std::vector<RunResult> runs(names.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // i is captured by value because the loop changes it while the threads are running;
            // the rest is shared by reference and outlives them.
            threads.emplace_back([&, i] { runs[i] = Run({names[i] + ".ZIP", "5", "Y"}); });
        }
        for (std::thread& thread : threads) {
            // The threads are joined before anything is checked. A failed ASSERT returns from the
            // test, and destroying a thread that is still joinable would end the whole test
            // program.
            thread.join();
        }
        std::vector<std::string> listed;
        for (std::size_t k = 1; k <= 20; ++k) {
            std::string record = board.ReadRecord(k);
            // An empty record gives an empty string here, which no expected name equals.
            listed.push_back(record.substr(1, std::uint8_t(record[0])));
        }
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, names) << "round " << round;
        for (const RunResult& run : runs) {
            ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        }
    }
}

// ---- the command line ------------------------------------------------------------------

TEST_F(Give, TakesTheFirstCharacterOfLevelAndArea) {
    // A guest level of 4 tells E apart from the digits tried here and from S, which is stored as
    // 7.
    board.WriteConfig(ConfigBytes(500, 4));
    AddFile("NEW.ZIP");
    struct Case {
        const char* level;
        const char* area;
        std::uint8_t storedLevel;
        std::uint8_t storedArea;
    };
    // What follows the first character is ignored: e5 is level E and not 5, and 10 is level 1. For
    // the area, first character means a whole one: the two UTF-8 bytes of é become one byte of the
    // record.
    const Case cases[] = {
        {"S", "X", 7, 'X'},  {"s", "x", 7, 'X'},  {"Sysop", "files", 7, 'F'},
        {"E", "1", 4, '1'},  {"e5", "Y", 4, 'Y'}, {"1", "a", 1, 'A'},
        {"10", "b", 1, 'B'}, {"8", "!", 8, '!'},  {"5", "\xc3\xa9", 5, 0x82}, // é is CP437 130
    };
    for (const Case& c : cases) {
        // A new list for each case, as otherwise every run after the first would renew the entry
        // instead of placing it.
        board.MakeFileList(2);
        RunResult run = Run({"NEW.ZIP", c.level, c.area, "ignored", "parameters"});
        EXPECT_EQ(run.exitCode, 0) << c.level << "\n" << run.output << run.errors;
        EXPECT_EQ(Show(board.ReadRecord(1)),
                  Show(NewEntry("NEW", "ZIP", c.storedLevel, c.storedArea)))
            << c.level << " " << c.area;
    }
}

TEST_F(Give, RefusesAnIllegalLevelBeforeTouchingAnyFile) {
    // The fixture's own board already has a configuration from SetUp, so it could not show whether
    // a refused run makes one.
    Board fresh; // no configuration yet: a refused level must not make one
    fresh.MakeDirectory("FILES");
    fresh.WriteFile("FILES/NEW.ZIP", "x");
    fresh.MakeFileList(2);
    std::string before = fresh.ReadFile("VANTRELL.SOF");
    // 0 and 9 lie just outside the digits allowed. The empty parameter has no first character to
    // look at and must be refused like the others.
    for (const char* level : {"0", "9", "X", "-", ""}) {
        RunOptions options;
        options.date = kDate;
        RunResult run = fresh.Run({"NEW.ZIP", level, "Y"}, options);
        EXPECT_EQ(run.exitCode, 255) << level;
        EXPECT_NE(run.output.find("Illegal eligibility level"), std::string::npos) << level;
        EXPECT_NE(run.output.find("Must be S, E, or 1 to 8"), std::string::npos) << level;
        // Neither the configuration nor MESSAGES may appear: the level is checked before any of
        // the setup that a first run does.
        EXPECT_FALSE(fresh.Exists("VANTRELL.CFG")) << level;
        EXPECT_FALSE(fresh.Exists("MESSAGES")) << level;
        EXPECT_EQ(fresh.ReadFile("VANTRELL.SOF"), before) << level;
    }
    EXPECT_NE(
        fresh.ReadFile("DEBUG.TXT").find("255/Illegal eligibility level/Must be S, E, or 1 to 8"),
        std::string::npos);
}

TEST_F(Give, ChosenRefusesAnEmptyArea) {
    AddFile("NEW.ZIP");
    board.MakeFileList(2);
    std::string before = List();
    // The file exists, the level is legal and there is room, so the empty area is the only cause
    // for a refusal.
    RunResult run = Run({"NEW.ZIP", "5", ""});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.output.find("Illegal file area"), std::string::npos) << run.output;
    EXPECT_EQ(List(), before);
}

TEST_F(Give, ChosenRefusesLevelEWhenTheGuestLevelDoesNotFitAnEntry) {
    AddFile("NEW.ZIP");
    board.MakeFileList(2);
    std::string before = List();
    // An entry keeps its level in one byte. Stored without a check, 256 would become 0, -1 would
    // become 255 and 100000 would become 160, each a different level from the one configured.
    for (std::int32_t guestLevel : {256, -1, 100000}) {
        board.WriteConfig(ConfigBytes(500, guestLevel));
        RunResult run = Run({"NEW.ZIP", "E", "Y"});
        EXPECT_EQ(run.exitCode, 255) << guestLevel;
        EXPECT_NE(run.output.find("Illegal guest level " + std::to_string(guestLevel)),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(List(), before) << guestLevel;
    }
    // Another level does not need the guest level.
    RunResult run = Run({"NEW.ZIP", "3", "Y"});
    // The configuration still holds the guest level 100000 from the last round, so this run
    // succeeds only because the level is checked when E asks for it.
    EXPECT_EQ(run.exitCode, 0);
    // 0 and 255 fit.
    board.WriteConfig(ConfigBytes(500, 255));
    // The list is made anew because the run with level 3 has already put NEW on it.
    board.MakeFileList(2);
    EXPECT_EQ(Run({"NEW.ZIP", "E", "Y"}).exitCode, 0);
    EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 255, 'Y')));
}

TEST_F(Give, ReportsAListThatCannotBeOpened) {
    AddFile("NEW.ZIP");
    // SetUp makes no list and this test adds none, so opening it must fail, and the run must not
    // create one in its place.
    RunResult run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.output.find("Can not open "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("VANTRELL.SOF"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("File not found"), std::string::npos) << run.output;
    // Then where a list comes from, in one line on standard error.
    EXPECT_EQ(run.errors, "brimfold: no file list; brimfold --new-list N makes one\n");
    EXPECT_FALSE(board.Exists("VANTRELL.SOF"));
    // A list that is there but cannot be opened needs no such line.
    board.MakeDirectory("VANTRELL.SOF");
    // A directory now has the list's name: opening it still fails, but advice to make a new list
    // would be wrong, so standard error stays empty.
    run = Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.errors, "");
}

TEST_F(Give, MakesTheConfigurationBeforeItOpensTheList) {
    Board fresh;
    RunOptions options;
    options.date = kDate;
    // A run without a configuration stops for a key, and the newline answers it. The later run
    // gets the same input but has nothing left to ask.
    options.input = "\n";
    RunResult run = fresh.Run({"NEW.ZIP", "5", "Y"}, options);
    EXPECT_EQ(run.exitCode, 255);
    // The run fails for want of a list, yet the configuration is complete and FILES exists, so the
    // setup must have come first and is kept.
    EXPECT_EQ(fresh.ReadFile("VANTRELL.CFG").size(), kConfigSize);
    EXPECT_TRUE(fresh.Exists("FILES"));
    EXPECT_NE(run.output.find("Can not open "), std::string::npos) << run.output;
    EXPECT_FALSE(fresh.Exists("VANTRELL.SOF"));

    // With a list and the file in place the next run gives it.
    fresh.MakeFileList(3);
    fresh.WriteFile("FILES/NEW.ZIP", "x");
    // Level E reads the guest level from the configuration the program made itself and finds 1 in
    // it.
    run = fresh.Run({"NEW.ZIP", "E", "Y"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Show(fresh.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 1, 'Y')));
}

// ---- the system date ---------------------------------------------------------------------

TEST_F(Give, AcceptsOnlyDatesTheListsCalendarHolds) {
    AddFile("NEW.ZIP");
    // line is the first line printed, be it the start of a normal run or the refusal. day is what
    // the record must hold as its date added, and is not looked at for a refused date.
    struct Case {
        const char* date;
        int exitCode;
        const char* line; // the first line of output
        std::int16_t day;
    };
    // Days are kept as signed 16-bit numbers. 2077-10-09 is 89 x 365 + 282 = 32767, the highest of
    // them, so the next day would turn negative. At the other end 1980-01-01, where the DOS
    // calendar starts, is refused like any date before day 1.
    const Case cases[] = {
        {"1987-12-31", 255, "The date is not set.  Use the DOS DATE command to set it.", 0},
        {"1980-01-01", 255, "The date is not set.  Use the DOS DATE command to set it.", 0},
        {"1988-01-01", 0, "Checking the list...", 1},
        {"2077-10-09", 0, "Checking the list...", 32767},
        {"2077-10-10", 255, "The date is past 2077-10-09, beyond the file list's calendar.", 0},
        {"2100-01-01", 255, "The date is past 2077-10-09, beyond the file list's calendar.", 0},
    };
    for (const Case& c : cases) {
        board.MakeFileList(2);
        std::string before = List();
        RunResult run = Run({"NEW.ZIP", "5", "Y"}, c.date);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.date;
        // Ends the test before the first line is read from an output that has none.
        ASSERT_FALSE(run.lines.empty()) << c.date;
        EXPECT_EQ(run.lines[0], c.line) << c.date;
        if (c.exitCode == 0) {
            EXPECT_EQ(Show(board.ReadRecord(1)), Show(NewEntry("NEW", "ZIP", 5, 'Y', c.day)))
                << c.date;
        } else {
            // A refused date is reported in one line and nothing more: the list is not searched
            // and its bytes stay the same.
            EXPECT_EQ(run.lines.size(), 1u) << c.date;
            EXPECT_EQ(List(), before) << c.date;
        }
    }
}

// ---- the debug log ---------------------------------------------------------------------

TEST(BoardDirectory, LogsAFatalErrorInDebugTxt) {
    // A plain test with a bare board, without configuration, FILES or list: an illegal level is
    // reported and logged before any of them is needed.
    Board board;
    board.WriteFile("DEBUG.TXT", "a longer log left by an earlier run\r\n");
    RunResult run = board.Run({"NEW.ZIP", "9", "Y"});
    EXPECT_EQ(run.exitCode, 255);
    // The earlier content is replaced, not added to, so the comparison is with the whole file.
    EXPECT_EQ(board.ReadFile("DEBUG.TXT"),
              "DISPLAYX\xB0"
              "255/Illegal eligibility level/Must be S, E, or 1 to 8\xB0\r\n");
    // A run without a fatal error leaves the log alone.
    RunResult usage = board.Run({});
    // The usage screen ends with 255 as well, so the exit code alone does not tell that something
    // was logged.
    EXPECT_EQ(usage.exitCode, 255);
    EXPECT_EQ(board.ReadFile("DEBUG.TXT"),
              "DISPLAYX\xB0"
              "255/Illegal eligibility level/Must be S, E, or 1 to 8\xB0\r\n");
}

} // namespace
