// What the command line asks of the run, read once at its start into one
// request that is passed down: the GIVE or its dry run, or one of the
// sysop's views, with their options. The options are one table (kOptions in
// run_request.cpp), each row bound to the field of the request it sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"

enum class RunMode : std::uint8_t { give, list, newList, help, version };

struct RunRequest {
    RunMode mode = RunMode::give;
    bool dryRun = false;                    // --dry-run: a GIVE that changes nothing
    std::optional<dos::Date> today;         // --today DATE, for --list and --dry-run
    bool json = false;                      // --json: JSON Lines, for --list, a GIVE and --adopt
    bool adopt = false;                     // --adopt: many files given in one run
    bool live = false;                      // --live, for --list
    std::optional<std::uint32_t> waitBound; // --wait SECONDS, the last one given
    // The GIVE's words as the host gave them (UTF-8): its FILE (one), its
    // LEVEL and AREA, and the words after them, which the board's programs
    // ignore; for --adopt, its LEVEL and AREA and the FILEs after them (none:
    // every new file of the file directory). giveWords is false when the
    // command line holds fewer than FILE LEVEL AREA (or --adopt's LEVEL
    // AREA): the GIVE then shows its usage screen.
    bool giveWords = false;
    std::vector<std::string> files;
    std::string level;
    std::string area;
    std::vector<std::string> wordsAfterArea;
    std::uint32_t newListSize = 0; // --new-list N
};

// The command line (argv[0] the program's name) as one request. Options
// come first, in any order, and "--" ends them. A command line that no run
// can take is refused before any file is touched: one line on standard
// error that names --help, and exit code 255.
RunRequest ReadRunRequest(int argc, char** argv);

// The day that the run takes for today: --today's, else the system's date.
dos::Date TodayOf(const RunRequest& request);

// A row of --help: an option's form and its meaning.
struct HelpRow {
    const char* form = nullptr;
    const char* meaning = nullptr;
};
// The rows of --help, in the order of the table of options.
std::vector<HelpRow> OptionHelpRows();
