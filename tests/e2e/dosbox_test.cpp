// The board's DOS side for real: a DOSBox that mounts the board's drive as
// the drive map says finds what Brimfold names and makes, and Brimfold
// takes what DOSBox copies in and names in DOS paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/dosbox.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};

std::string TextAt(const std::string& bytes, std::size_t offset) {
    return bytes.substr(offset + 1, static_cast<unsigned char>(bytes[offset]));
}

// A board at DOS/BBS of a fresh directory, whose DOS/ is DOSBox's C:.
struct MappedBoard {
    MappedBoard() : board("DOS/BBS"), drive(board.top + "/DOS") {
        board.WriteFile("BRIMFOLD.DRV", "C: " + drive + "\n");
    }
    Board board;
    std::string drive;
};

// After a first run, DOSBox finds each data directory that the new
// configuration names, by the very name it holds.
TEST(DosBox, FindsEveryDataDirectoryAFirstRunNames) {
    RequireDosBox();
    MappedBoard mapped;
    RunResult first = mapped.board.Run(kGive, {.input = "\n", .date = kDate});
    EXPECT_EQ(first.exitCode, 255) << first.output << first.errors;
    std::string config = mapped.board.ReadFile("VANTRELL.CFG");
    ASSERT_EQ(config.size(), kConfigSize);
    std::vector<std::string> directories = {TextAt(config, 726), TextAt(config, 767),
                                            TextAt(config, 808)};
    std::vector<std::string> names = directories;
    names.push_back("C:\\BBS\\NOSUCH\\"); // the look itself can say no
    std::vector<bool> found = DosBoxFinds(mapped.drive, names);
    ASSERT_EQ(found.size(), 4u);
    for (std::size_t i = 0; i < directories.size(); ++i) {
        EXPECT_TRUE(found[i]) << directories[i];
    }
    EXPECT_FALSE(found[3]);
}

// The board's programs wrote the configuration in DOS paths; an upload that
// DOSBox copies into the file directory is given and evicts an old entry:
// DOSBox then finds the new entry's file and no longer finds the evicted
// entry's file or its description.
TEST(DosBox, AnUploadCopiedInIsGivenAndAnEvictionIsSeenFromDos) {
    RequireDosBox();
    MappedBoard mapped;
    Board& board = mapped.board;
    board.WriteConfig(ConfigBytes(1, 1, "C:\\BBS\\FILES\\"));
    PutList(board, {{"OLD", "ZIP", "OLD", "SYSOP", DayOf(2026, 1, 1), 0, 0, 5, 'Y'}});
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/OLD.ZIP", "old");
    board.WriteFile("FILES/OLD.S-D", "an old file");
    fs::create_directories(mapped.drive + "/INCOMING");
    board.WriteFile("../INCOMING/upload.zip", "the upload");

    RunDosBox(mapped.drive, {"copy C:\\INCOMING\\UPLOAD.ZIP C:\\BBS\\FILES\\NEW.ZIP"});
    RunResult given = board.Run(kGive, {.date = kDate});
    EXPECT_EQ(given.exitCode, 0) << given.output << given.errors;
    std::string record = board.ReadRecord(1);
    EXPECT_EQ(record,
              EntryBytes({"NEW", "ZIP", "NEW", "STAFF", DayOf(2026, 12, 20), 0, 0, 5, 'Y'}));

    // The entry's file as the board's programs name it: the file directory,
    // the name, a dot, the extension.
    std::string entryFile = "C:\\BBS\\FILES\\" + TextAt(record, 0) + "." + TextAt(record, 9);
    std::vector<bool> found = DosBoxFinds(
        mapped.drive, {entryFile, "C:\\BBS\\FILES\\OLD.ZIP", "C:\\BBS\\FILES\\OLD.S-D"});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(found[0]) << entryFile;
    EXPECT_FALSE(found[1]);
    EXPECT_FALSE(found[2]);
}

// The uploads of a day, copied in by the host in any case and under names
// that DOS cannot hold among them: each entry an adoption makes names a file
// that DOSBox finds by the entry's DOS name, and the names DOS cannot hold
// are left out.
TEST(DosBox, EveryFileThatAnAdoptionPlacesIsFoundFromDosByItsEntrysName) {
    RequireDosBox();
    MappedBoard mapped;
    Board& board = mapped.board;
    board.WriteConfig(ConfigBytes(10, 1, "C:\\BBS\\FILES\\"));
    PutList(board, {{}, {}, {}, {}, {}, {}});
    board.MakeDirectory("FILES");
    for (const char* name :
         {"lower.arc", "Mixed.Zip", "N1.ZIP", "two words.zip", "longfilename.zip", "N1.S-D"}) {
        board.WriteFile(std::string("FILES/") + name, name);
    }
    const RunResult adopted = board.Run({"--adopt", "5", "Y"}, {.date = kDate});
    EXPECT_EQ(adopted.exitCode, 0) << adopted.output << adopted.errors;
    std::vector<std::string> entryFiles;
    for (std::size_t k = 1; k <= board.RecordCount(); ++k) {
        const std::string record = board.ReadRecord(k);
        if (record[0] != 0) {
            entryFiles.push_back("C:\\BBS\\FILES\\" + TextAt(record, 0) + "." + TextAt(record, 9));
        }
    }
    EXPECT_EQ(entryFiles,
              (std::vector<std::string>{"C:\\BBS\\FILES\\LOWER.ARC", "C:\\BBS\\FILES\\MIXED.ZIP",
                                        "C:\\BBS\\FILES\\N1.ZIP"}));
    entryFiles.push_back("C:\\BBS\\FILES\\N1.S-D");
    const std::vector<bool> found = DosBoxFinds(mapped.drive, entryFiles);
    EXPECT_EQ(found, std::vector<bool>(entryFiles.size(), true));
}

} // namespace

namespace {

// The attacker's table: a board at DOS/BBS of a fresh directory whose name
// DOS can use (so that DOSBox can name every directory of it), DOS/ its C:
// and UP/ its D: when there is a map. VICTIM directories stand at every
// place a DOS path with ".." could be taken to lead, each with the files of
// an old entry and the upload; a link LINK in the board leads to FAR/A/B.
struct AttackedBoard {
    AttackedBoard() : board("DOS/BBS", "/tmp/BFXXXXXX") {
        for (const char* place : kPlaces) {
            fs::create_directories(board.top + "/" + place);
        }
        fs::create_directories(board.top + "/FAR/A/B");
        fs::create_directory_symlink(board.top + "/FAR/A/B", board.directory + "/LINK");
    }

    // The board before one GIVE: the file directory, an old entry on a list
    // of one record, its files and the upload in every place.
    void Prepare(const std::string& fileDirectory, bool mapped) const {
        if (mapped) {
            board.WriteFile("BRIMFOLD.DRV", "C: " + board.top + "/DOS\nD: " + board.top + "/UP\n");
        } else {
            fs::remove(board.Path("BRIMFOLD.DRV"));
        }
        board.WriteConfig(ConfigBytes(1, 1, fileDirectory));
        PutList(board, {{"OLD", "ZIP", "OLD", "SYSOP", DayOf(2026, 1, 1), 0, 0, 5, 'Y'}});
        for (const char* place : kPlaces) {
            for (const char* name : kFiles) {
                board.WriteFile("../../" + std::string(place) + "/" + name, name);
            }
        }
    }

    // The places whose files an eviction took: "" for none.
    std::vector<std::string> PlacesChanged() const {
        std::vector<std::string> changed;
        for (const char* place : kPlaces) {
            for (const char* name : kFiles) {
                if (!fs::exists(board.top + "/" + place + "/" + name)) {
                    changed.push_back(place);
                    break;
                }
            }
        }
        return changed;
    }

    static constexpr const char* kPlaces[] = {"VICTIM",         "DOS/VICTIM", "UP/VICTIM",
                                              "DOS/BBS/VICTIM", "FAR/VICTIM", "FAR/A/VICTIM"};
    static constexpr const char* kFiles[] = {"OLD.ZIP", "OLD.S-D", "NEW.ZIP"};
    Board board;
};

// The host directory a DOS directory of DOSBox's stands for, through its
// drives (in DOSBox's upper case).
std::string HostOfDosBoxDirectory(const std::vector<DosBoxDrive>& drives,
                                  const std::string& dosDirectory) {
    std::string host;
    for (const DosBoxDrive& drive : drives) {
        if (!dosDirectory.empty() && dosDirectory[0] == drive.letter) {
            host = drive.hostDirectory == "/" ? "" : drive.hostDirectory;
        }
    }
    for (char c : dosDirectory.substr(2)) {
        host += c == '\\' ? '/' : c;
    }
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    return host;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The file directory that --list --json names on the host, without a final "/".
std::string ListedFileDirectory(Board& board) {
    RunResult list = board.Run({"--list", "--json"}, {.date = kDate});
    std::string_view field = R"("fileDirectoryPath":")";
    std::size_t at = list.output.find(field);
    if (at == std::string::npos) {
        return "(not listed: " + list.output + list.errors + ")";
    }
    at += field.size();
    std::string path = list.output.substr(at, list.output.find('"', at) - at);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Mended: "." and ".." are resolved as the DOS side resolves them, with a
// map and without: a ".." at a drive's top stays there, and one after a
// link goes back where the DOS path came from. Each file directory is given
// to a GIVE that evicts an old entry whose files stand in every place: only
// the directory that DOSBox's "dir" of the same DOS path names loses them
// (none, where DOSBox finds none), and nothing outside the mapped tree
// changes.
TEST(DosBox, MendedADosPathNeverLeavesItsDrive) {
    RequireDosBox();
    if (fs::exists("/VICTIM")) {
        GTEST_SKIP() << "the host has a /VICTIM of its own, which a row without a map names";
    }
    AttackedBoard attacked;
    Board& board = attacked.board;
    struct Row {
        const char* fileDirectory;
        const char* withMap;    // the place whose files go, "" for none
        const char* withoutMap; // the same without a map
    };
    const Row rows[] = {
        {"C:\\..\\VICTIM\\", "DOS/VICTIM", ""},
        {"C:\\BBS\\..\\..\\VICTIM\\", "DOS/VICTIM", ""},
        {"\\..\\VICTIM\\", "DOS/VICTIM", ""},
        {"..\\..\\VICTIM\\", "DOS/VICTIM", "VICTIM"},
        {"D:\\..\\VICTIM\\", "UP/VICTIM", ""},
        {"LINK\\..\\..\\VICTIM\\", "DOS/VICTIM", "DOS/VICTIM"},
        {"LINK\\...\\VICTIM\\", "DOS/VICTIM", "DOS/VICTIM"}, // DOSBox's "...": two up
        {"C:\\BBS\\LINK\\..\\.\\VICTIM\\", "DOS/BBS/VICTIM", ""},
    };
    std::string realTop = fs::canonical(board.top).string();
    std::string boardDos = "C:" + realTop + "/DOS/BBS";
    std::replace(boardDos.begin(), boardDos.end(), '/', '\\');
    for (bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "with a map" : "without a map");
        std::vector<DosBoxDrive> drives = {{'C', realTop + "/DOS"}, {'D', realTop + "/UP"}};
        if (!mapped) {
            drives = {{'C', "/"}, {'D', "/"}}; // every drive is the host's root
        }
        std::vector<std::string> names;
        for (const Row& row : rows) {
            names.push_back(row.fileDirectory);
        }
        std::vector<std::string> seen =
            DosBoxDirectories(drives, mapped ? "C:\\BBS" : boardDos, names);
        ASSERT_EQ(seen.size(), names.size());
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            const Row& row = rows[i];
            SCOPED_TRACE(row.fileDirectory);
            std::string expected = mapped ? row.withMap : row.withoutMap;
            attacked.Prepare(row.fileDirectory, mapped);
            std::string listed = ListedFileDirectory(board);
            RunResult run = board.Run(kGive, {.date = kDate});

            std::vector<std::string> changed = attacked.PlacesChanged();
            if (expected.empty()) {
                EXPECT_EQ(run.exitCode, 255) << run.output << run.errors;
                EXPECT_EQ(changed, std::vector<std::string>{});
                EXPECT_EQ(seen[i], "") << "DOSBox found it";
                EXPECT_FALSE(fs::exists(listed)) << listed;
                EXPECT_EQ(listed.rfind(realTop, 0), std::string::npos) << listed;
                continue;
            }
            EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
            EXPECT_EQ(changed, std::vector<std::string>{expected});
            std::string host = realTop + "/" + expected;
            EXPECT_EQ(listed, host);
            EXPECT_EQ(Upper(HostOfDosBoxDirectory(drives, seen[i])), Upper(host)) << seen[i];
            EXPECT_FALSE(fs::exists(host + "/OLD.ZIP"));
            EXPECT_TRUE(fs::exists(host + "/NEW.ZIP"));
            EXPECT_EQ(board.ReadRecord(1), EntryBytes({"NEW", "ZIP", "NEW", "STAFF",
                                                       DayOf(2026, 12, 20), 0, 0, 5, 'Y'}));
        }
    }
}

} // namespace
