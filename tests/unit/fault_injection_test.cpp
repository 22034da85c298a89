// Every file operation of a whole run made to fail in turn.
//
// Each case runs the program in-process, in a forked child, in a board of its
// own under /tmp: the platform layer is told that the program lies in that
// board, standard output and standard error go to files, standard input
// comes from a file. One operation of one kind (the n-th open, read, write,
// ...) answers EIO, which the program sees as IoResult 162. The child's exit
// handler then tries that kind of operation on scratch files until the fault
// shows: when it does, the run never reached the n-th operation, and the
// occurrences of that kind are used up.
//
// Each run must end as the program defines it: a trapped operation with the
// run-time error report and 162 as the exit code, a handled failure with a
// fatal report and 255, a harmless one (a file that cannot be deleted) as a
// clean run ends. The file list and the configuration are either as they
// were or exactly as the clean run leaves them: never partly written.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/file_list_entry.h"
#include "dos/dos.h"
#include "seams/seam.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using seam::FileOp;

constexpr int kInjectedErrno = EIO;
constexpr int kInjectedResult = 162;
constexpr int kMostOccurrences = 400;
const std::string kRunTimeReport = "Runtime error 162: Hardware failure.\n";

const std::vector<std::pair<FileOp, const char*>> kOperations = {
    {FileOp::open, "open"},     {FileOp::read, "read"},     {FileOp::seek, "seek"},
    {FileOp::write, "write"},   {FileOp::close, "close"},   {FileOp::erase, "erase"},
    {FileOp::mkdir, "mkdir"},   {FileOp::create, "create"}, {FileOp::find, "find"},
    {FileOp::flush, "flush"},   {FileOp::lock, "lock"},     {FileOp::rename, "rename"},
    {FileOp::commit, "commit"},
};

// ---- host files ----------------------------------------------------------------

std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The directory every case works in: the test's scratch directory, short
// enough that the board's DOS path fits the HomeDirectory, with the board
// "b", the probe files "p", and the child's standard streams. The children
// end with _Exit, so only the test process removes it.
fs::path scratchRoot;

const fs::path& Root() {
    return scratchRoot;
}
fs::path Board() {
    return Root() / "b";
}
fs::path Probe() {
    return Root() / "p";
}

// ---- the list's entries ------------------------------------------------------------

DayNumber Today() {
    return DayNumberOf(2026, 12, 20);
}

std::string Entry(const char* name, const char* descriptionRoot, bool old) {
    FileListEntry entry;
    entry.name = name;
    entry.extension = "ZIP";
    entry.descriptionRoot = descriptionRoot;
    entry.uploader = "SYSOP";
    entry.dateAdded = static_cast<DayNumber>(Today() - (old ? 100 : 3));
    entry.lastDownload = static_cast<DayNumber>(Today() - (old ? 50 : 1));
    entry.downloadCount = old ? 1 : 4;
    entry.level = 1;
    entry.area = 'A';
    std::string bytes(kEntrySize, '\0');
    EncodeEntry(entry, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

std::string EmptySlot() {
    return std::string(kEntrySize, '\0');
}

// ---- one run -------------------------------------------------------------------------

struct Scenario {
    std::map<std::string, std::string> files; // board-relative path: bytes
    std::string input;                        // standard input
    std::vector<std::string> arguments = {"NEW.ZIP", "5", "Y"};
    int cleanExitCode = 0;
    bool cleanRunChangesList = true;
    // The record an eviction empties before the new entry is written over
    // it; 0 for none.
    std::size_t evictedSlot = 0;
    // The evicted entry's files: while its record still stands, they must too.
    std::vector<std::string> evictedFiles;
};

struct Outcome {
    int exitCode = -1; // -1: ended by a signal
    int signal = 0;
    bool faultFired = false;
    std::string output;
    std::string errors;
    std::optional<std::string> list;
    std::optional<std::string> config;
    std::vector<std::string> missingEvictedFiles;
};

std::optional<FileOp> probeOp;
int probeBudget = 0;

// Whether a fault set for op is still waiting: tries the operation on the
// scratch files up to budget times and looks for the injected result.
bool FaultStillPending(FileOp op, int budget) {
    const std::string dir = Probe().string();
    dos::RecordFile file;
    dos::Assign(file, dir + "/probe.dat", kEntrySize);
    if (op != FileOp::open && op != FileOp::close) {
        dos::Reset(file, dos::Trap::off);
        dos::TakeIoResult();
    }
    dos::TextFile text;
    if (op == FileOp::flush) {
        dos::Assign(text, dir + "/probe.txt");
        dos::Rewrite(text, dos::Trap::off);
        dos::TakeIoResult();
    }
    std::uint8_t record[kEntrySize] = {};
    for (int attempt = 0; attempt < budget; ++attempt) {
        dos::IoResult result = dos::kOk;
        switch (op) {
        case FileOp::open:
            dos::Reset(file, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::create:
            dos::Assign(file, dir + "/probe.new", kEntrySize);
            dos::Rewrite(file, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::read:
            dos::Seek(file, 0, dos::Trap::off);
            dos::TakeIoResult();
            dos::Read(file, record, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::write:
            dos::Seek(file, 0, dos::Trap::off);
            dos::TakeIoResult();
            dos::Write(file, record, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::seek:
            dos::Seek(file, 0, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::close:
            dos::Reset(file, dos::Trap::off);
            dos::TakeIoResult();
            dos::Close(file, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::erase:
            dos::Erase(dir + "/absent.dat", dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::mkdir:
            dos::MkDir(dir + "/sub", dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::find:
            result = dos::FindFirst(dir + "/probe.dat", dos::kAnyFile);
            break;
        case FileOp::flush:
            dos::Flush(text, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::lock:
            dos::TryLock(file, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::commit:
            dos::Commit(file, dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        case FileOp::rename:
            dos::Rename(dir + "/absent.dat", dir + "/absent.new", dos::Trap::off);
            result = dos::TakeIoResult();
            break;
        }
        if (result == kInjectedResult) {
            return true;
        }
    }
    return false;
}

// The end of the program in the child: finds out whether the fault fired,
// then ends the child with the program's exit code.
void EndChild(int exitCode) {
    bool fired = probeOp.has_value() && !FaultStillPending(*probeOp, probeBudget);
    if (std::FILE* flag = std::fopen((Root() / "fired").c_str(), "w")) {
        std::fputs(fired ? "1" : "0", flag);
        std::fclose(flag);
    }
    std::_Exit(exitCode);
}

[[noreturn]] void RunChild(const Scenario& scenario, std::optional<FileOp> op, int occurrence) {
    int in = open((Root() / "stdin").c_str(), O_RDONLY);
    int out = open((Root() / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((Root() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        std::_Exit(250);
    }
    seam::SetProgramPath((Board() / "brimfold").string());
    seam::SetDate(dos::Date{2026, 12, 20});
    seam::SetDriveCount(26);
    seam::RecordSoundAndTime();
    seam::SetExitHandler(EndChild);
    probeOp = op;
    probeBudget = occurrence;
    if (op) {
        seam::FailFileOperation(*op, occurrence, kInjectedErrno);
    }
    std::vector<std::string> words = {"brimfold"};
    words.insert(words.end(), scenario.arguments.begin(), scenario.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    RunProgram(static_cast<int>(words.size()), argv.data());
    std::_Exit(251); // RunProgram never returns
}

void MakeBoard(const Scenario& scenario) {
    std::error_code ignored;
    fs::remove_all(Board(), ignored);
    fs::remove_all(Probe(), ignored);
    fs::create_directories(Board());
    for (const auto& [path, bytes] : scenario.files) {
        if (!path.empty() && path.back() == '/') {
            fs::create_directories(Board() / path);
        } else {
            WriteBytes(Board() / path, bytes);
        }
    }
    WriteBytes(Probe() / "probe.dat", std::string(2 * kEntrySize, 'P'));
    WriteBytes(Root() / "stdin", scenario.input);
    fs::remove(Root() / "fired", ignored);
}

Outcome Run(const Scenario& scenario, std::optional<FileOp> op = std::nullopt, int occurrence = 0) {
    MakeBoard(scenario);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        RunChild(scenario, op, occurrence);
    }
    Outcome outcome;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "cannot run the child";
        return outcome;
    }
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    outcome.faultFired = ReadBytes(Root() / "fired").value_or("0") == "1";
    outcome.output = ReadBytes(Root() / "stdout").value_or("");
    outcome.errors = ReadBytes(Root() / "stderr").value_or("");
    outcome.list = ReadBytes(Board() / "VANTRELL.SOF");
    outcome.config = ReadBytes(Board() / "VANTRELL.CFG");
    for (const std::string& file : scenario.evictedFiles) {
        if (!fs::exists(Board() / file)) {
            outcome.missingEvictedFiles.push_back(file);
        }
    }
    return outcome;
}

bool HasRunTimeReport(const Outcome& outcome) {
    return outcome.errors.find("Runtime error") != std::string::npos;
}

// The last line of text the run showed: the run-time error report, or the
// last non-blank line of standard output, without its leading blanks.
std::string LastMessage(const Outcome& outcome) {
    const std::string& text = HasRunTimeReport(outcome) ? outcome.errors : outcome.output;
    std::istringstream lines(text);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos) {
            last = line.substr(start);
        }
    }
    return last;
}

// The list as the eviction leaves it before the new entry is written: the
// evicted record with its name emptied, its other bytes unchanged.
std::optional<std::string> EvictedOnly(const Scenario& scenario,
                                       const std::optional<std::string>& before) {
    if (scenario.evictedSlot == 0 || !before) {
        return std::nullopt;
    }
    std::string list = *before;
    list[(scenario.evictedSlot - 1) * kEntrySize] = '\0';
    return list;
}

std::string Describe(const std::optional<std::string>& now,
                     const std::optional<std::string>& before,
                     const std::optional<std::string>& after,
                     const std::optional<std::string>& evicted = std::nullopt) {
    if (now == after && now == before) {
        return "same";
    }
    if (now == after) {
        return "done";
    }
    if (now == before) {
        return "unchanged";
    }
    if (evicted && now == evicted) {
        return "evicted";
    }
    return now ? "DAMAGED (" + std::to_string(now->size()) + " bytes)" : "DAMAGED (gone)";
}

// Runs the scenario cleanly, then with each operation failing at each of its
// occurrences, checks every run, and prints the table.
void ExerciseEveryFault(const char* title, const Scenario& scenario) {
    const std::optional<std::string> listBefore =
        scenario.files.count("VANTRELL.SOF") ? std::optional(scenario.files.at("VANTRELL.SOF"))
                                             : std::nullopt;
    const std::optional<std::string> configBefore =
        scenario.files.count("VANTRELL.CFG") ? std::optional(scenario.files.at("VANTRELL.CFG"))
                                             : std::nullopt;
    const std::optional<std::string> listEvicted = EvictedOnly(scenario, listBefore);
    const Outcome clean = Run(scenario);
    ASSERT_EQ(clean.exitCode, scenario.cleanExitCode) << clean.output << clean.errors;
    ASSERT_TRUE(clean.list.has_value());
    ASSERT_TRUE(clean.config.has_value());
    ASSERT_EQ(clean.list != listBefore, scenario.cleanRunChangesList);

    std::printf("\nfault injection: %s (clean run: exit %d, \"%s\")\n", title, clean.exitCode,
                LastMessage(clean).c_str());
    std::printf("  %-6s %4s  %4s  %-58s %-10s %s\n", "op", "occ", "exit", "outcome", "list",
                "config");
    for (const auto& [op, opName] : kOperations) {
        int occurrence = 1;
        for (; occurrence <= kMostOccurrences; ++occurrence) {
            const Outcome run = Run(scenario, op, occurrence);
            if (!run.faultFired) {
                break;
            }
            const std::string message = LastMessage(run);
            const std::string listState = Describe(run.list, listBefore, clean.list, listEvicted);
            const std::string configState = Describe(run.config, configBefore, clean.config);
            std::printf("  %-6s %4d  %4d  %-58.58s %-10s %s\n", opName, occurrence, run.exitCode,
                        message.c_str(), listState.c_str(), configState.c_str());

            SCOPED_TRACE(std::string(title) + ": " + opName + " #" + std::to_string(occurrence));
            ASSERT_EQ(run.signal, 0) << "the run was killed by signal " << run.signal;
            // A trapped operation: the one-line report, and its number as the exit code.
            const bool reported = HasRunTimeReport(run);
            if (reported || run.exitCode == kInjectedResult) {
                EXPECT_EQ(run.exitCode, kInjectedResult);
                EXPECT_EQ(run.errors, kRunTimeReport);
            } else {
                // Standard error holds nothing, or (output being no terminal)
                // the notice of a log line that could not be written.
                EXPECT_TRUE(run.errors.empty() || run.errors.rfind("\xE2\x96\x91"
                                                                   "BUG",
                                                                   0) == 0)
                    << run.errors;
                // A handled failure ends with a fatal report and 255; a harmless
                // one as the clean run ends.
                EXPECT_TRUE(run.exitCode == 255 || run.exitCode == clean.exitCode)
                    << "exit code " << run.exitCode;
                EXPECT_FALSE(message.empty());
            }
            if (run.exitCode == clean.exitCode) {
                EXPECT_EQ(run.list, clean.list) << "a successful run must place the file";
                EXPECT_EQ(run.config, clean.config);
                EXPECT_EQ(message, LastMessage(clean));
            }
            // An eviction that was cut short may leave the evicted record
            // empty, never half written.
            EXPECT_TRUE(run.list == listBefore || run.list == clean.list ||
                        (listEvicted && run.list == listEvicted && run.exitCode != clean.exitCode))
                << "list " << listState;
            EXPECT_TRUE(run.config == configBefore || run.config == clean.config)
                << "configuration " << configState;
            // No live entry is left without its file: the evicted record is
            // emptied before its files are deleted.
            if (run.list == listBefore) {
                EXPECT_TRUE(run.missingEvictedFiles.empty())
                    << "the entry stands, its file " << run.missingEvictedFiles.front()
                    << " is gone";
            }
        }
        EXPECT_LE(occurrence, kMostOccurrences) << opName << " never stopped failing";
        std::printf("  %-6s %4d  (not reached: %d occurrence(s) in all)\n", opName, occurrence,
                    occurrence - 1);
    }
    std::fflush(stdout);
}

// ---- the boards ----------------------------------------------------------------

// The default configuration of the board, as a first run writes it (it
// names the board's directories, so it is made afresh for each scratch
// directory).
const std::string& DefaultConfiguration() {
    static fs::path madeIn;
    static std::string config;
    if (madeIn != Root()) {
        madeIn = Root();
        Scenario first;
        first.files = {{"FILES/", ""}};
        Run(first);
        config = ReadBytes(Board() / "VANTRELL.CFG").value_or("");
    }
    return config;
}

Scenario GiveScenario(std::string list) {
    Scenario scenario;
    scenario.files = {{"VANTRELL.CFG", DefaultConfiguration()},
                      {"VANTRELL.SOF", std::move(list)},
                      {"FILES/NEW.ZIP", "new file"}};
    return scenario;
}

// The whole program runs in a child, with the host's own console: the
// unit tests' fixture, whose scripted console would stand in for it, is not
// used; the scratch directory is the same.
class FaultInjection : public ::testing::Test {
  protected:
    void SetUp() override {
        scratchRoot = scratch.path;
        ASSERT_EQ(DefaultConfiguration().size(), 1879u);
    }

    ScratchDirectory scratch;
};

TEST_F(FaultInjection, PlacementIntoFreeSlot) {
    Scenario scenario =
        GiveScenario(Entry("ALPHA", "ALPHA", false) + Entry("BETA", "BETA", false) + EmptySlot() +
                     Entry("GAMMA", "GAMMA", true) + Entry("DELTA", "DELTA", false));
    scenario.files["FILES/GAMMA.ZIP"] = "gamma";
    ExerciseEveryFault("placement into a free slot", scenario);
}

TEST_F(FaultInjection, Eviction) {
    Scenario scenario = GiveScenario(Entry("ALPHA", "ALPHA", false) + Entry("OLD", "OLD", true) +
                                     Entry("BETA", "BETA", false) + Entry("GAMMA", "GAMMA", false));
    scenario.files["FILES/OLD.ZIP"] = "old file";
    scenario.files["FILES/OLD.S-D"] = "old description";
    scenario.evictedSlot = 2;
    scenario.evictedFiles = {"FILES/OLD.ZIP", "FILES/OLD.S-D"};
    ExerciseEveryFault("eviction", scenario);
}

TEST_F(FaultInjection, Renewal) {
    std::string renewed = Entry("NEW", "NEW", true);
    renewed[10] = 'A'; // extension ARC: the name alone decides
    renewed[11] = 'R';
    renewed[12] = 'C';
    Scenario scenario =
        GiveScenario(Entry("ALPHA", "ALPHA", false) + renewed + Entry("BETA", "BETA", false));
    ExerciseEveryFault("renewal", scenario);
}

TEST_F(FaultInjection, MissingConfiguration) {
    Scenario scenario;
    scenario.files = {{"VANTRELL.SOF", Entry("ALPHA", "ALPHA", false) + EmptySlot()},
                      {"FILES/NEW.ZIP", "new file"}};
    ExerciseEveryFault("configuration missing", scenario);
}

TEST_F(FaultInjection, ShortConfigurationRecreated) {
    Scenario scenario;
    scenario.files = {{"VANTRELL.CFG", DefaultConfiguration().substr(0, 1878)},
                      {"VANTRELL.SOF", Entry("ALPHA", "ALPHA", false) + EmptySlot()},
                      {"FILES/NEW.ZIP", "new file"}};
    scenario.input = "Y";
    ExerciseEveryFault("configuration of 1878 bytes, answered Y", scenario);
}

TEST_F(FaultInjection, FatalReport) {
    Scenario scenario = GiveScenario(Entry("ALPHA", "ALPHA", false) + EmptySlot());
    scenario.arguments = {"NEW.ZIP", "Q", "Y"};
    scenario.cleanExitCode = 255;
    scenario.cleanRunChangesList = false;
    ExerciseEveryFault("fatal report of an illegal level, logged in DEBUG.TXT", scenario);
}

} // namespace
