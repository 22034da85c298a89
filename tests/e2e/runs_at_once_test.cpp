// Runs started at the same time on one board, as an upload script or two
// sysops start them: they take turns with the configuration and with the
// list, a new board is set up once, and no entry is lost, also when the
// list is put in place anew while a run waits for it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "harness/board.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDate = "2026-12-20";
const std::string kNoticeTitle = "Vantrell has not been fully configured";

// Whether a process started from the board's copy of the program holds the
// file open (as a run does while it waits for the file's lock).
bool ProgramHoldsOpen(const Board& board, const struct stat& file) {
    std::error_code ignored;
    const fs::path program = fs::canonical(board.program, ignored);
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return false;
    }
    bool held = false;
    while (!held) {
        const dirent* process = ::readdir(processes);
        if (process == nullptr) {
            break;
        }
        const std::string id = process->d_name;
        if (id.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (fs::read_symlink("/proc/" + id + "/exe", ignored) != program) {
            continue; // not the program (a forked test thread not yet started, among others)
        }
        for (const auto& handle : fs::directory_iterator("/proc/" + id + "/fd", ignored)) {
            struct stat open {};
            if (::stat(handle.path().c_str(), &open) == 0 && open.st_dev == file.st_dev &&
                open.st_ino == file.st_ino) {
                held = true;
                break;
            }
        }
    }
    ::closedir(processes);
    return held;
}

// The names of the live entries of the list, sorted.
std::vector<std::string> Listed(const Board& board) {
    std::vector<std::string> names;
    for (std::size_t k = 1; k <= board.RecordCount(); ++k) {
        std::string record = board.ReadRecord(k);
        if (record[0] != 0) {
            names.push_back(record.substr(1, std::uint8_t(record[0])));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Twenty first runs at once on a new board with twenty free slots: one makes
// the configuration, the others wait for it and find it made; every file is
// placed. The race this guards against shows in a few runs of a hundred, so
// there are several rounds.
TEST(RunsAtOnce, ChosenTwentyFirstRunsOnANewBoardMakeOneConfigurationAndPlaceEveryFile) {
    Board board;
    board.MakeDirectory("FILES");
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i) {
        names.push_back("F" + std::to_string(i));
        board.WriteFile("FILES/" + names.back() + ".ZIP", "data");
    }
    std::sort(names.begin(), names.end());
    // The default record for this board, as one run alone makes it.
    board.MakeFileList(20);
    ASSERT_EQ(board.Run({"F1.ZIP", "5", "Y"}, {.date = kDate}).exitCode, 0);
    const std::string defaults = board.ReadFile("VANTRELL.CFG");
    ASSERT_EQ(defaults.size(), kConfigSize);

    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(board.Path("VANTRELL.CFG"));
        for (const char* directory : {"MESSAGES", "LIBRARY"}) {
            fs::remove_all(board.Path(directory));
        }
        board.MakeFileList(20);
        std::vector<RunResult> runs(names.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < names.size(); ++i) {
            threads.emplace_back([&, i] {
                runs[i] = board.Run({names[i] + ".ZIP", "5", "Y"}, {.date = kDate});
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        int notices = 0;
        for (const RunResult& run : runs) {
            EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
            notices += run.output.find(kNoticeTitle) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(notices, 1) << "one run makes the configuration, the others find it made";
        EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), defaults);
        EXPECT_FALSE(board.Exists("VANTRELL.$$$"));
        EXPECT_EQ(Listed(board), names);
        if (HasFailure()) {
            break;
        }
    }
}

// How many lines of the board's history say that a run "placed" or
// "renewed" the file name.
std::size_t HistoryLines(const Board& board, const std::string& what, const std::string& name) {
    std::istringstream history(board.ReadFile("BRIMFOLD.LOG"));
    std::size_t count = 0;
    for (std::string line; std::getline(history, line);) {
        std::istringstream words(line);
        std::string time, kind, slotWord, slot, file;
        words >> time >> kind >> slotWord >> slot >> file;
        count += kind == what && file == name ? 1 : 0;
    }
    return count;
}

// Twenty runs at once, as a sysop's GIVEs and upload scripts start them: ten
// GIVEs of a file each, five adoptions of two named files each and five of
// every new file. On a board that has its configuration, and on a new one
// whose first runs make it: every run ends with 0, every file has one live
// entry, each was placed once, and a file that no run named was never
// given again (no renewal of what another adoption placed).
TEST(RunsAtOnce, ChosenTwentyGivesAndAdoptionsLoseNothingAndGiveNothingTwice) {
    for (bool newBoard : {false, true}) {
        SCOPED_TRACE(newBoard ? "a new board" : "a board with its configuration");
        Board board;
        if (!newBoard) {
            board.WriteConfig(ConfigBytes());
        }
        board.MakeDirectory("FILES");
        board.MakeFileList(40);
        std::vector<std::string> names, unnamed;
        for (const char* kind : {"A", "G", "E"}) {
            for (int i = 10; i < 20; ++i) {
                names.push_back(kind + std::to_string(i) + ".ZIP");
                board.WriteFile("FILES/" + names.back(), names.back());
                if (kind[0] == 'A') {
                    unnamed.push_back(names.back());
                }
            }
        }
        std::vector<std::vector<std::string>> arguments;
        for (int i = 10; i < 20; ++i) {
            arguments.push_back({"G" + std::to_string(i) + ".ZIP", "5", "Y"});
        }
        for (int i = 10; i < 20; i += 2) {
            arguments.push_back({"--adopt", "--json", "5", "Y", "E" + std::to_string(i) + ".ZIP",
                                 "E" + std::to_string(i + 1) + ".ZIP"});
            arguments.push_back({"--adopt", "5", "Y"});
        }
        std::vector<RunResult> runs(arguments.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            threads.emplace_back([&, i] { runs[i] = board.Run(arguments[i], {.date = kDate}); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const RunResult& run : runs) {
            EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        }
        std::sort(names.begin(), names.end());
        std::vector<std::string> listed;
        for (std::size_t k = 1; k <= board.RecordCount(); ++k) {
            const std::string record = board.ReadRecord(k);
            if (record[0] != 0) {
                listed.push_back(record.substr(1, std::uint8_t(record[0])) + "." +
                                 record.substr(10, std::uint8_t(record[9])));
            }
        }
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, names);
        for (const std::string& name : names) {
            EXPECT_EQ(HistoryLines(board, "placed", name), 1u) << name;
        }
        for (const std::string& name : unnamed) {
            EXPECT_EQ(HistoryLines(board, "renewed", name), 0u) << name;
        }
    }
}

// Another program puts a new list in place (renamed over the old one) while
// a run waits for the list's lock: the run places the file on the list that
// the name stands for once its turn comes, not on the old file that nothing
// names any more.
TEST(RunsAtOnce, ChosenAListPutInPlaceWhileARunWaitsGetsTheEntry) {
    Board board;
    board.WriteConfig(ConfigBytes());
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
    board.MakeFileList(3);

    int holder = ::open(board.Path("VANTRELL.SOF").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    RunResult run;
    std::thread waiting([&] { run = board.Run({"NEW.ZIP", "5", "Y"}, {.date = kDate}); });
    // Once the run has the old list open it waits for that file's lock (it
    // holds it open meanwhile): only then is the new one put in its place.
    // A fixed pause was too short for a loaded machine, and the run then
    // opened the new list without ever waiting.
    struct stat old {};
    ASSERT_EQ(::fstat(holder, &old), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool waits = false;
    while (!(waits = ProgramHoldsOpen(board, old)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waits) << "the run never opened the list";

    board.WriteFile("VANTRELL.NEW", std::string(5 * kListRecordSize, '\0'));
    fs::rename(board.Path("VANTRELL.NEW"), board.Path("VANTRELL.SOF"));
    ::close(holder); // the old file's lock goes with it
    waiting.join();

    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    // Plain text says nothing of the wait.
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"Checking the list...", "File placed on file list."}));
    ASSERT_EQ(board.RecordCount(), 5u);
    EXPECT_EQ(board.ReadRecord(1).substr(0, 4), "\x03NEW");
}

} // namespace
