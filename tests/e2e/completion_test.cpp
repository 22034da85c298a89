// The bash completion (completion/brimfold) as bash runs it: the function
// called with COMP_WORDS and COMP_CWORD of a command line, for the program
// of a board, and what it leaves in COMPREPLY. Each option is offered where
// the program takes it, and for a file only the names a GIVE could take.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/tools.h"

namespace {

// Single-quoted for sh.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// COMPREPLY for the command line (a final blank: the cursor on a new, empty
// word), sorted and joined by blanks.
std::string Completed(const Board& board, const std::string& commandLine) {
    const std::string script =
        "source \"$1\"; read -ra COMP_WORDS <<< \"$2\"; [[ $2 == *' ' ]] && COMP_WORDS+=(''); "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "_brimfold \"$3\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"; "
        "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '";
    const std::string command = "cd / && bash -c " + Quoted(script) + " complete " +
                                Quoted(std::string(BRIMFOLD_SOURCE_DIR) + "/completion/brimfold") +
                                " " + Quoted(commandLine) + " " + Quoted(board.program) + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "(no shell)";
    }
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    ::pclose(pipe);
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

struct Case {
    const char* commandLine;
    const char* offered;
};

void ExpectCompletions(const Board& board, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(Completed(board, c.commandLine), c.offered) << "\"" << c.commandLine << "\"";
    }
}

const char* const kFiles = "NEW.ZIP NEWER.ARC OTHER.ZIP new.lzh";
const char* const kLevels = "1 2 3 4 5 6 7 8 E S";

TEST(Completion, OffersEachOptionWhereTheProgramTakesItAndOnlyFilesAGiveCouldTake) {
    RequireProgram("bash", "the completion is a bash script");
    Board board;
    board.WriteConfig(ConfigBytes(3));
    board.MakeFileList(3);
    board.MakeDirectory("FILES/NEWDIR");
    for (const char* name : {"NEW.ZIP", "NEWER.ARC", "new.lzh", "OTHER.ZIP", "NEW.S-D", "other.s-d",
                             "NEWLONGNAME.ZIP", "NEW.ZIPX", "NE W.ZIP"}) {
        board.WriteFile(std::string("FILES/") + name, "data");
    }
    // The board's own files reached from the file directory: never given.
    ASSERT_EQ(::link(board.Path("VANTRELL.SOF").c_str(), board.Path("FILES/NEWLIST.DAT").c_str()),
              0);
    ASSERT_EQ(::symlink("../brimfold", board.Path("FILES/NEWPROG").c_str()), 0);

    ExpectCompletions(
        board,
        {
            {"brimfold ", kFiles},
            {"brimfold ne", "NEW.ZIP NEWER.ARC new.lzh"},
            {"brimfold -", "--adopt --dry-run --help --json --list --new-list --version --wait -h"},
            {"brimfold --l", "--list"},
            {"brimfold NEW.ZIP ", kLevels},
            {"brimfold NEW.ZIP 5 ", ""},
            {"brimfold --help ", ""},
            {"brimfold --new-list ", ""},
            // --list, then --json, --live, --today DATE and --wait SECONDS, each once.
            {"brimfold --list ", "--json --live --today --wait"},
            {"brimfold --list --json --today 2027-01-09 ", "--live --wait"},
            {"brimfold --list --today ", ""},
            {"brimfold --list --wait ", ""},
            {"brimfold --list --wait 5 ", "--json --live --today"},
            // --dry-run [--today DATE] [--wait SECONDS] [--json] [--adopt], then
            // the GIVE's FILE LEVEL AREA or --adopt's LEVEL AREA FILE...
            {"brimfold --dry-run ", kFiles},
            {"brimfold --dry-run -", "--adopt --json --today --wait"},
            {"brimfold --dry-run --today ", ""},
            {"brimfold --dry-run --today 2027-01-09 NEWE", "NEWER.ARC"},
            {"brimfold --dry-run --today 2027-01-09 --", "--adopt --json --wait"},
            {"brimfold --dry-run --today 2027-01-09 NEW.ZIP ", kLevels},
            {"brimfold --dry-run --json --adopt ", kLevels},
            {"brimfold --dry-run --adopt 5 Y ", kFiles},
            {"brimfold --dry-run --wait ", ""},
            {"brimfold --dry-run --wait 5 --today 2027-01-09 NEWE", "NEWER.ARC"},
            // [--wait SECONDS] [--json] before a GIVE or --adopt, in any order.
            {"brimfold --json ", kFiles},
            {"brimfold --json -", "--adopt --wait"},
            {"brimfold --wait ", ""},
            {"brimfold --wait 30 --json ", kFiles},
            {"brimfold --json --wait 30 --adopt ", kLevels},
            {"brimfold --adopt 5 ", ""},
            {"brimfold --adopt 5 Y ", kFiles},
            {"brimfold --adopt 5 Y ./new.zip other.zip ", "NEWER.ARC new.lzh"},
            {"brimfold --frobnicate ", ""},
        });
}

// A file directory that is the board directory itself holds the board's own
// files and the program: none of them is offered, whatever the case of its
// name.
TEST(Completion, LeavesOutTheBoardsOwnFilesWhenTheFileDirectoryIsTheBoard) {
    RequireProgram("bash", "the completion is a bash script");
    Board board;
    board.WriteConfig(ConfigBytes(3, 1, ""));
    board.MakeFileList(3);
    for (const char* name : {"NOTES.TXT", "DEBUG.TXT", "brimfold.log"}) {
        board.WriteFile(name, "data");
    }
    ExpectCompletions(board, {{"brimfold ", "NOTES.TXT"}, {"brimfold --adopt E Z ", "NOTES.TXT"}});
}

} // namespace
