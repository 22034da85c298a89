// brimfold --adopt and --json run as a sysop's script runs them: each
// adoption leaves the board (list, file directory, history) as the same
// files given one GIVE after the other do, and ends with the exit code a
// script reads; --json puts one JSON object per file and a last one with
// the exit code on standard output, and the screen on standard error, also
// when standard output fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/board_state.h"
#include "harness/tools.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDate = "2026-12-20";
constexpr std::int16_t kToday = DayOf(2026, 12, 20);

ListEntry Young(const std::string& name) {
    return {name, "ZIP", name, "JOE", kToday, 3, kToday, 2, 'A'};
}

// Old enough to give up its slot; downloads set its usage rate.
ListEntry Old(const std::string& name, std::uint16_t downloads = 0,
              const std::string& descriptionRoot = "") {
    return {name,
            "ZIP",
            descriptionRoot.empty() ? name : descriptionRoot,
            "JOE",
            static_cast<std::int16_t>(kToday - 400),
            downloads,
            static_cast<std::int16_t>(kToday - 100),
            2,
            'A'};
}

const ListEntry kFree{};

struct Layout {
    std::vector<ListEntry> list;
    std::vector<std::string> files; // in the file directory, each holding its own name
    std::int32_t limit = 500;
    bool boardIsFileDirectory = false; // else FILES
};

void LayOut(const Board& board, const Layout& layout) {
    board.WriteConfig(
        ConfigBytes(layout.limit, 1, layout.boardIsFileDirectory ? ".\\" : "FILES\\"));
    PutList(board, layout.list);
    board.MakeDirectory("FILES");
    for (const std::string& name : layout.files) {
        board.WriteFile((layout.boardIsFileDirectory ? "" : "FILES/") + name, name);
    }
}

RunResult RunOn(Board& board, const std::vector<std::string>& arguments,
                std::vector<std::string> wrapper = {}) {
    return board.Run(arguments, {.date = kDate, .wrapper = std::move(wrapper)});
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The exit codes a script reads: 0 when every file was placed or renewed,
// 255 when one was not found or refused (the others still given), 200 when
// the list ran out of room (the files after it not given), also when
// another file was refused: the files left out are the ones a later run can
// still give. Each adoption leaves its board as the same files given by
// GIVEs one after the other, up to the first that found no room, and tells
// each file on a line of its own.
TEST(Adopt, ChosenEachFileAsItsGiveAndNoRoomWinsOverARefusal) {
    struct Case {
        const char* what;
        Layout layout;
        std::vector<std::string> files;
        int exitCode;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"free slots, a renewal and an eviction",
         {{Young("A"), kFree, Old("IDLE"), Young("NEW")}, {"NEW.ZIP", "N1.ZIP", "N2.ZIP"}},
         {"NEW.ZIP", "N1.ZIP", "N2.ZIP"},
         0,
         {"Checking the list...",
          "NEW.ZIP renewed in slot 4: already on the list, statistics reset.",
          "N1.ZIP placed in slot 2, a free slot.",
          "N2.ZIP placed in slot 3, where IDLE.ZIP was evicted.", "3 files: 2 placed, 1 renewed."}},
        {"a file not found and a board file: the others are given",
         {{kFree, kFree}, {"N1.ZIP"}, 500, true},
         {"NOPE.ZIP", "VANTRELL.SOF", "N1.ZIP"},
         255,
         {"Checking the list...", ".\\NOPE.ZIP was not found.",
          ".\\VANTRELL.SOF is one of the board's own files.",
          "N1.ZIP placed in slot 1, a free slot.", "3 files: 1 placed, 1 not found, 1 refused."}},
        {"a list that fills up, after a file not found",
         {{kFree, Young("A")}, {"N1.ZIP", "N2.ZIP", "N3.ZIP"}},
         {"NOPE.ZIP", "N1.ZIP", "N2.ZIP", "N3.ZIP"},
         200,
         {"Checking the list...", "FILES\\NOPE.ZIP was not found.",
          "N1.ZIP placed in slot 1, a free slot.",
          "No place on list to put N2.ZIP -- try deleting some files.",
          "N3.ZIP not given: the list has no room.",
          "4 files: 1 placed, 1 not found, 1 found no room, 1 not given."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board adopted;
        LayOut(adopted, c.layout);
        std::vector<std::string> arguments = {"--adopt", "5", "Y"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const RunResult run = RunOn(adopted, arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
        EXPECT_EQ(run.lines, c.lines);

        Board given;
        LayOut(given, c.layout);
        for (const std::string& file : c.files) {
            if (RunOn(given, {file, "5", "Y"}).exitCode == 200) {
                break;
            }
        }
        EXPECT_TRUE(LeftOn(adopted) == LeftOn(given))
            << ::testing::PrintToString(LeftOn(adopted).history) << " vs "
            << ::testing::PrintToString(LeftOn(given).history);
    }
}

// Python reads every line of standard output as a JSON object and prints
// what a script takes from it.
std::string ReadBackByPython(const Board& board, const std::string& output) {
    board.WriteFile("run.json", output);
    const char* script = R"py(
import json
for line in open("run.json", encoding="utf-8"):
    o = json.loads(line)
    if o["kind"] == "file":
        print(o["given"], o["name"], o["outcome"], o["reason"], o["slot"], o["level"], o["area"],
              (o["written"] or {}).get("fileName"), (o["evictedEntry"] or {}).get("fileName"),
              (o["renewedEntry"] or {}).get("downloads"), o["usageRate"],
              [p.split("\\")[-1] for p in o["deleted"]],
              [(k["path"].split("\\")[-1], k["reason"]) for k in o["kept"]],
              [p.split("\\")[-1] for p in o["missing"]], o["dryRun"])
    else:
        print(o["kind"], o["exitCode"], o["dryRun"], o["today"], o["files"], o["placed"],
              o["renewed"], o["noRoom"], o["notFound"], o["refused"], o["notGiven"])
)py";
    board.WriteFile("read.py", script);
    const int status =
        std::system(("cd '" + board.directory + "' && python3 read.py > read.txt 2>&1").c_str());
    EXPECT_EQ(status, 0) << board.ReadFile("read.txt");
    return board.ReadFile("read.txt");
}

// A full list of four: A shares OLD's description file, two entries may
// be evicted, NEW.ZIP is named; N1, N2 and N3 are new.
const Layout kJsonBoard{
    {{"A", "ZIP", "SHARED", "JOE", kToday, 3, kToday, 2, 'A'},
     Old("OLD", 0, "SHARED"),
     Young("NEW"),
     Old("IDLE", 0, "B")},
    {"NEW.ZIP", "N1.ZIP", "N2.ZIP", "N3.ZIP", "OLD.ZIP", "SHARED.S-D", "IDLE.ZIP"},
    4};

// A GIVE's, an adoption's and a dry run's outcome as JSON Lines on standard
// output, every line an object, the last with the exit code; the screen's
// lines go to standard error, as do the errors.
TEST(Json, EveryLineOfAGiveAnAdoptionOrADryRunIsAnObjectAndTheScreenGoesToStandardError) {
    RequireProgram("python3", "the JSON lines are read back by Python's json module");
    struct Case {
        const char* what;
        Layout layout;
        std::vector<std::string> arguments;
        int exitCode;
        std::string read;
        const char* screen; // a line of standard error
    };
    const std::string kN1 = "N1.ZIP N1.ZIP placed None 2 5 Y N1.ZIP OLD.ZIP None 0 ['OLD.ZIP'] "
                            "[('SHARED.S-D', 'another entry names it')] [] ";
    const std::string kN2 = "N2.ZIP N2.ZIP placed None 4 5 Y N2.ZIP IDLE.ZIP None 0 ['IDLE.ZIP'] "
                            "[] ['B.S-D'] ";
    const std::vector<Case> cases = {
        {"a GIVE",
         kJsonBoard,
         {"--json", "N1.ZIP", "5", "Y"},
         0,
         kN1 + "False\n"
               "exit 0 False 2026-12-20 1 1 0 0 0 0 0\n",
         "File placed on file list."},
        {"an adoption",
         kJsonBoard,
         {"--json", "--adopt", "5", "Y", "NEW.ZIP", "NOPE.ZIP", "N1.ZIP", "N2.ZIP"},
         255,
         "NEW.ZIP NEW.ZIP renewed None 3 5 Y NEW.ZIP None 3 None [] [] [] False\n"
         "NOPE.ZIP NOPE.ZIP notFound None None 5 Y None None None None [] [] [] False\n" +
             kN1 + "False\n" + kN2 +
             "False\n"
             "exit 255 False 2026-12-20 4 2 1 0 1 0 0\n",
         "N1.ZIP placed in slot 2, where OLD.ZIP was evicted."},
        {"an adoption that runs out of room",
         kJsonBoard,
         {"--json", "--adopt", "5", "Y", "N1.ZIP", "N2.ZIP", "N3.ZIP", "NEW.ZIP"},
         200,
         kN1 + "False\n" + kN2 +
             "False\n"
             "N3.ZIP N3.ZIP noRoom None None 5 Y None None None None [] [] [] False\n"
             "NEW.ZIP NEW.ZIP notGiven None None 5 Y None None None None [] [] [] False\n"
             "exit 200 False 2026-12-20 4 2 0 1 0 0 1\n",
         "4 files: 2 placed, 1 found no room, 1 not given."},
        {"a dry run of the directory's new files, on a later day",
         kJsonBoard,
         {"--dry-run", "--today", "2026-12-21", "--json", "--adopt", "5", "Y"},
         200,
         "None " + kN1.substr(7) + "True\nNone " + kN2.substr(7) +
             "True\n"
             "None N3.ZIP noRoom None None 5 Y None None None None [] [] [] True\n"
             "exit 200 True 2026-12-21 3 2 0 1 0 0 0\n",
         "Dry run: nothing was written or deleted. The adoption would have:"},
        {"a board file refused",
         {{kFree}, {"N1.ZIP"}, 500, true},
         {"--json", "--adopt", "5", "Y", "VANTRELL.CFG", "N1.ZIP"},
         255,
         "VANTRELL.CFG VANTRELL.CFG refused boardFile None 5 Y None None None None [] [] [] "
         "False\n"
         "N1.ZIP N1.ZIP placed None 1 5 Y N1.ZIP None None None [] [] [] False\n"
         "exit 255 False 2026-12-20 2 1 0 0 0 1 0\n",
         "is one of the board's own files."},
        {"a level the board does not have: the exit object alone",
         kJsonBoard,
         {"--json", "--adopt", "9", "Y", "N1.ZIP"},
         255,
         "exit 255 False None 0 0 0 0 0 0 0\n",
         "Illegal eligibility level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        LayOut(board, c.layout);
        const RunResult run = RunOn(board, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        EXPECT_EQ(ReadBackByPython(board, run.output), c.read) << run.output;
        EXPECT_NE(run.errors.find(c.screen), std::string::npos) << run.errors;
    }
}

// A standard output that cannot be written (a full disk, a reader gone
// before the run) does not stop the adoption halfway: every file has its
// turn, the board ends as with a good standard output, the exit code is the
// run's own, and the failure is one line on standard error.
TEST(Json, ChosenAFailedStandardOutputLeavesTheAdoptionWholeAndItsExitCode) {
    const std::vector<std::string> arguments = {"--json",   "--adopt", "5",      "Y",
                                                "NOPE.ZIP", "N1.ZIP",  "NEW.ZIP"};
    Board reference;
    LayOut(reference, kJsonBoard);
    ASSERT_EQ(RunOn(reference, arguments).exitCode, 255);
    struct Case {
        const char* what;
        std::vector<std::string> wrapper;
        const char* error;
    };
    const std::vector<Case> cases = {
        {">/dev/full",
         {"bash", "-c", "\"$@\" >/dev/full", "adopt"},
         "brimfold: standard output could not be written (No space left on device)"},
        {"into a pipe nobody reads",
         {"python3", "-c",
          "import os, subprocess, sys; r, w = os.pipe(); os.close(r); "
          "sys.exit(subprocess.run(sys.argv[1:], stdout=w).returncode)"},
         "brimfold: standard output could not be written (Broken pipe)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        LayOut(board, kJsonBoard);
        const RunResult run = RunOn(board, arguments, c.wrapper);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 255) << run.errors;
        const std::vector<std::string> errors = LinesOf(run.errors);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().rfind(c.error, 0), 0u) << run.errors;
        EXPECT_EQ(errors[errors.size() - 2], "3 files: 1 placed, 1 renewed, 1 not found.");
        EXPECT_TRUE(LeftOn(board) == LeftOn(reference));
        EXPECT_FALSE(board.Exists("DEBUG.TXT"));
    }
}

} // namespace
