// The sysop's day as the README tells it: the upload script
// (doc/examples/brimfold-upload, run as the very file that is installed)
// over a week of uploads, on a board whose entries have been downloaded,
// and the README's backup recipe and logrotate stanza run as written.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/board_state.h"
#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

const std::string kUploadScript =
    std::string(BRIMFOLD_SOURCE_DIR) + "/doc/examples/brimfold-upload";

// The upload script on the board, giving what waits in incoming to level
// 5 and higher in area Y, on that day.
RunResult RunUploadScript(Board& board, const std::string& incoming, const std::string& date) {
    RequireProgram("python3", "the upload script is a Python 3 program");
    return board.Run({incoming, "5", "Y"}, {.date = date, .wrapper = {kUploadScript}});
}

// Every file of a directory, by name, with its bytes.
std::map<std::string, std::string> FilesOf(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

// The board's history without the times of its runs, the board directory
// written as "~\".
std::vector<std::string> HistoryOf(const Board& board) {
    std::vector<std::string> lines;
    std::istringstream history(board.ReadFile("BRIMFOLD.LOG"));
    const std::string home = HomeOf(board);
    for (std::string line; std::getline(history, line);) {
        line = line.substr(line.find(' ') + 1);
        for (std::size_t at; (at = line.find(home)) != std::string::npos;) {
            line.replace(at, home.size(), "~\\");
        }
        lines.push_back(line);
    }
    return lines;
}

// A board with a list of twelve: eight entries added a month before the
// week, downloaded now and then, two of them sharing the description
// PACK.S-D, and four free slots.
void PutWeekBoard(const Board& board) {
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    const std::int16_t added = DayOf(2026, 11, 1);
    std::vector<ListEntry> entries(12);
    const std::size_t oldSlots[] = {0, 1, 3, 4, 6, 7, 9, 10};
    for (int i = 0; i < 8; ++i) {
        const std::string name = "OLD" + std::to_string(i + 1);
        const std::string description = i == 1 || i == 4 ? "PACK" : name;
        entries[oldSlots[i]] = {name,
                                "ZIP",
                                description,
                                "JOE",
                                added,
                                static_cast<std::uint16_t>((i * 5) % 7),
                                static_cast<std::int16_t>(added + 2 + i),
                                2,
                                'A'};
        board.WriteFile("FILES/" + name + ".ZIP", name + " bytes");
        board.WriteFile("FILES/" + description + ".S-D", description + " said");
    }
    PutList(board, entries);
}

// A caller downloads the entry of slot k on that day.
void Download(const Board& board, std::size_t k, std::int16_t day) {
    std::string record = board.ReadRecord(k);
    const auto count =
        static_cast<std::uint16_t>(std::uint8_t(record[45]) | std::uint8_t(record[46]) << 8);
    record[45] = static_cast<char>((count + 1) & 0xFF);
    record[46] = static_cast<char>((count + 1) >> 8);
    record[47] = static_cast<char>(day & 0xFF);
    record[48] = static_cast<char>(day >> 8);
    board.WriteRecord(k, record);
}

// A week of uploads, three a day, some with a description and one in
// lower case, on a list that fills up on the second day, then evicts its
// old entries and finally has no room: after each day's run of the upload
// script, the list, the file directory and the history are those of a twin
// board that was given the same files by one GIVE each, in the order of
// their names (the files the list had no room for given again the next
// day), and no live entry names a missing file.
TEST(UploadScript, ChosenAWeekOfUploadsEqualsOneGiveAFile) {
    Board board("BBS");
    Board twin("BBS");
    PutWeekBoard(board);
    PutWeekBoard(twin);
    const std::string incoming = board.top + "/incoming";
    fs::create_directory(incoming);
    std::set<std::string> waiting; // given in the twin with no room: given again the next day
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        const std::string date = "2026-12-0" + std::to_string(day);
        const std::int16_t today = DayOf(2026, 12, day);
        if (day == 2) { // OLD4 is downloaded: no longer old enough to evict
            Download(board, 5, today);
            Download(twin, 5, today);
        }
        // The day's uploads arrive.
        for (int i = 1; i <= 3; ++i) {
            std::string name = "D" + std::to_string(day) + "U" + std::to_string(i) + ".ZIP";
            const std::string bytes = name + " uploaded";
            if (day == 4 && i == 2) {
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            }
            board.WriteFile("../incoming/" + name, bytes);
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            twin.WriteFile("FILES/" + name, bytes);
            if (i == 1) {
                const std::string description = name.substr(0, 4) + ".S-D";
                board.WriteFile("../incoming/" + description, "about " + name);
                twin.WriteFile("FILES/" + description, "about " + name);
            }
            waiting.insert(name);
        }

        // The twin: one GIVE a file, in the order of their names.
        int expected = 0;
        std::set<std::string> noRoom;
        for (const std::string& name : waiting) {
            const RunResult give = twin.Run({name, "5", "Y"}, {.date = date});
            ASSERT_TRUE(give.exitCode == 0 || give.exitCode == 200) << give.output << give.errors;
            if (give.exitCode == 200) {
                noRoom.insert(name);
                expected = 200;
            }
        }
        waiting = noRoom;

        const RunResult run = RunUploadScript(board, incoming, date);
        EXPECT_EQ(run.exitCode, expected) << run.output << run.errors;
        EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), twin.ReadFile("VANTRELL.SOF"));
        EXPECT_EQ(HistoryOf(board), HistoryOf(twin));
        std::map<std::string, std::string> twinFiles = FilesOf(twin.Path("FILES"));
        std::set<std::string> backInIncoming;
        for (const std::string& name : waiting) {
            twinFiles.erase(name);
            backInIncoming.insert(name);
            if (name.substr(3, 1) == "1") {
                twinFiles.erase(name.substr(0, 4) + ".S-D");
                backInIncoming.insert(name.substr(0, 4) + ".S-D");
            }
        }
        EXPECT_EQ(FilesOf(board.Path("FILES")), twinFiles);
        std::set<std::string> inIncoming;
        for (const auto& [name, bytes] : FilesOf(incoming)) {
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            inIncoming.insert(upper);
        }
        EXPECT_EQ(inIncoming, backInIncoming);
        EXPECT_EQ(MissingFilesOfLiveEntries(board), std::vector<std::string>{});
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_FALSE(waiting.empty()) << "the list never ran out of room";
}

// A board whose list of five has, from slot 1 on, an entry of each root
// (ROOT.ZIP, added 40 days before 2026-12-20 by BOB, downloaded 7 times,
// last 2 days before), then free slots.
void PutDownloadedBoard(const Board& board, const std::vector<std::string>& roots) {
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    const std::int16_t today = DayOf(2026, 12, 20);
    std::vector<ListEntry> entries(5);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        entries[i] = {roots[i],
                      "ZIP",
                      roots[i],
                      "BOB",
                      static_cast<std::int16_t>(today - 40),
                      7,
                      static_cast<std::int16_t>(today - 2),
                      5,
                      'Y'};
    }
    PutList(board, entries);
}

// A board whose entries have been downloaded: the upload script gives the
// new upload and leaves in incoming what would renew an entry (its name or
// its root on the list) or what the board cannot take, so the downloaded
// entries keep their counters; run again, it gives nothing.
TEST(UploadScript, ChosenTwoRunsLeaveDownloadedEntriesAsTheyWere) {
    Board board("BBS");
    PutDownloadedBoard(board, {"A", "B"});
    board.WriteFile("FILES/A.ZIP", "the A that callers download");
    board.WriteFile("FILES/B.ZIP", "the B that callers download");
    const std::string listBefore = board.ReadFile("VANTRELL.SOF");
    const std::string incoming = board.top + "/incoming";
    fs::create_directory(incoming);
    const std::map<std::string, std::string> left = {
        {"a.zip", "A again"},          // the name of an entry
        {"B.ARC", "B's root"},         // the root of an entry
        {"two words.zip", "a blank"},  // no DOS name
        {"*.ZIP", "a wildcard"},       // no DOS name
        {"VANTRELL.CFG", "board file"} // a board file's name
    };
    for (const auto& [name, bytes] : left) {
        board.WriteFile("../incoming/" + name, bytes);
    }
    fs::create_symlink(board.Path("VANTRELL.CFG"), incoming + "/LINK.ZIP");
    board.WriteFile("../incoming/-NEW.ZIP", "a new upload");

    const RunResult first = RunUploadScript(board, incoming, "2026-12-20");
    EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
    EXPECT_EQ(first.lines, (std::vector<std::string>{"-NEW.ZIP placed in slot 3"})) << first.errors;
    for (const char* name :
         {"a.zip", "B.ARC", "two words.zip", "*.ZIP", "VANTRELL.CFG", "LINK.ZIP"}) {
        EXPECT_NE(first.errors.find(std::string(name) + " left in incoming: "), std::string::npos)
            << name << "\n"
            << first.errors;
    }
    const std::string listAfter = board.ReadFile("VANTRELL.SOF");
    EXPECT_EQ(listAfter.substr(0, 2 * kListRecordSize), listBefore.substr(0, 2 * kListRecordSize));
    EXPECT_EQ(listAfter.substr(2 * kListRecordSize, 5), "\x04-NEW");
    EXPECT_EQ(board.ReadFile("FILES/A.ZIP"), "the A that callers download");
    EXPECT_EQ(board.ReadFile("FILES/-NEW.ZIP"), "a new upload");
    EXPECT_FALSE(board.Exists("FILES/B.ARC"));
    std::map<std::string, std::string> stillThere = left;
    stillThere["LINK.ZIP"] = board.ReadFile("VANTRELL.CFG");
    EXPECT_EQ(FilesOf(incoming), stillThere);

    const std::string history = board.ReadFile("BRIMFOLD.LOG");
    const RunResult second = RunUploadScript(board, incoming, "2026-12-21");
    EXPECT_EQ(second.exitCode, 255) << second.output << second.errors;
    EXPECT_EQ(second.output, "");
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), listAfter);
    EXPECT_EQ(board.ReadFile("BRIMFOLD.LOG"), history);
    EXPECT_EQ(FilesOf(incoming), stillThere);
}

// What a script relies on of an adoption. A file of the file directory
// whose root an entry of another file has (NEW.ARC beside a listed
// NEW.ZIP) is no new file: adopting every new file leaves that entry, its
// downloads and its date, as it was, so a second adoption right after the
// first changes nothing. And after "--", a file whose name begins with "-"
// is a file, as it is for a GIVE.
TEST(UploadScript, ChosenWhatAScriptReliesOnOfAnAdoption) {
    Board board("BBS");
    PutDownloadedBoard(board, {"NEW"});
    const std::string downloaded = board.ReadRecord(1);
    for (const char* name : {"NEW.ZIP", "NEW.ARC", "OTHER.ZIP", "-DASH.ZIP"}) {
        board.WriteFile(std::string("FILES/") + name, name);
    }
    const RunResult first = board.Run({"--adopt", "5", "Y"}, {.date = "2026-12-20"});
    EXPECT_EQ(board.ReadRecord(1), downloaded) << first.output << first.errors;
    const std::string list = board.ReadFile("VANTRELL.SOF");
    const RunResult second = board.Run({"--adopt", "5", "Y"}, {.date = "2026-12-20"});
    EXPECT_EQ(board.ReadFile("VANTRELL.SOF"), list) << second.output << second.errors;

    board.WriteFile("FILES/-LATE.ZIP", "late");
    const RunResult dashed =
        board.Run({"--adopt", "--", "5", "Y", "-LATE.ZIP"}, {.date = "2026-12-20"});
    EXPECT_EQ(dashed.exitCode, 0) << dashed.output << dashed.errors;
    EXPECT_NE(board.ReadFile("VANTRELL.SOF").find("\x05-LATE"), std::string::npos);
}

// The indented block of README.md that follows the line
// "<!-- recipe: NAME -->", without its indent, with each of the
// replacements made.
std::string ReadmeRecipe(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& replacements) {
    std::ifstream readme(std::string(BRIMFOLD_SOURCE_DIR) + "/README.md");
    std::string line;
    while (std::getline(readme, line) && line != "<!-- recipe: " + name + " -->") {
    }
    std::string recipe;
    while (std::getline(readme, line) && line.rfind("    ", 0) == 0) {
        recipe += line.substr(4) + "\n";
    }
    for (const auto& [from, to] : replacements) {
        for (std::size_t at = 0; (at = recipe.find(from, at)) != std::string::npos;
             at += to.size()) {
            recipe.replace(at, from.size(), to);
        }
    }
    return recipe;
}

// The backup recipe, run as written on a board whose file directory the
// configuration puts outside the board directory (through the drive map):
// the archive holds every board file and that file directory.
TEST(UploadScript, ChosenTheReadmeBackupHoldsEveryBoardFileAndTheFileDirectory) {
    RequireProgram("python3", "the README's backup recipe reads the program's JSON with it");
    RequireProgram("flock", "the README's backup recipe holds the list's lock with it");
    Board board("BBS", "/tmp/BFXXXXXX");
    board.WriteFile("BRIMFOLD.DRV", "C: " + board.top + "\n");
    board.WriteConfig(ConfigBytes(500, 1, "C:\\DL\\"));
    board.MakeFileList(3);
    board.WriteFile("BRIMFOLD.LOG", "a history\n");
    board.WriteFile("DEBUG.TXT", "a fatal error\n");
    board.MakeDirectory("../DL");
    board.WriteFile("../DL/GIVEN.ZIP", "a given file");
    const std::string archive = board.top + "/backup.tar.gz";
    const std::string recipe = ReadmeRecipe(
        "backup", {{"/srv/bbs", board.directory}, {"/backup/bbs-$(date +%F).tar.gz", archive}});
    ASSERT_FALSE(recipe.empty()) << "README.md has no <!-- recipe: backup -->";

    const RunResult backup = board.Run({}, {.wrapper = {"sh", "-c", recipe}});
    ASSERT_EQ(backup.exitCode, 0) << recipe << backup.output << backup.errors;
    const RunResult listing = board.Run({}, {.wrapper = {"sh", "-c", "tar -tzf " + archive}});
    std::set<std::string> names(listing.lines.begin(), listing.lines.end());
    const std::string fileDirectory = board.top.substr(1) + "/DL/";
    for (const std::string& name :
         std::vector<std::string>{"VANTRELL.CFG", "VANTRELL.SOF", "BRIMFOLD.DRV", "BRIMFOLD.LOG",
                                  "DEBUG.TXT", fileDirectory + "GIVEN.ZIP"}) {
        EXPECT_EQ(names.count(name), 1u) << name << "\n" << listing.output;
    }
}

// The logrotate stanza, run as written: the old history goes to its own
// directory outside the board, and the board directory keeps no name that
// DOS cannot show.
TEST(UploadScript, ChosenTheReadmeLogrotateKeepsOldHistoriesOutsideTheBoard) {
    RequireProgram("logrotate", "the README's stanza is run by it");
    Board board("BBS");
    board.WriteFile("BRIMFOLD.LOG", "a history\n");
    const std::string history = board.top + "/history";
    const std::string stanza = ReadmeRecipe(
        "logrotate",
        {{"/srv/bbs-history", history},
         {"/srv/bbs", board.directory},
         {"root root", std::to_string(::getuid()) + " " + std::to_string(::getgid())}});
    ASSERT_FALSE(stanza.empty()) << "README.md has no <!-- recipe: logrotate -->";
    board.WriteFile("../logrotate.conf", stanza);
    ::chmod((board.top + "/logrotate.conf").c_str(), 0644);

    const RunResult rotate = board.Run({}, {.wrapper = {"sh", "-c",
                                                        "logrotate -f -s " + board.top + "/state " +
                                                            board.top + "/logrotate.conf"}});
    EXPECT_EQ(rotate.exitCode, 0) << rotate.errors;
    ASSERT_TRUE(fs::exists(history + "/BRIMFOLD.LOG.1")) << stanza << rotate.errors;
    std::vector<std::string> boardNames;
    for (const auto& entry : fs::directory_iterator(board.directory)) {
        boardNames.push_back(entry.path().filename().string());
    }
    std::sort(boardNames.begin(), boardNames.end());
    EXPECT_EQ(boardNames, (std::vector<std::string>{"brimfold"}));
}

} // namespace
