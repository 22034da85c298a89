// One GIVE run in the test's own process, as the unit tests and the fuzz
// targets drive the placement: the request of the GIVE, the run's level and
// area, the list opened as a run opens it, the placement, and the list
// closed after it; and one adoption of many files the same way. The board (the list, the
// configuration, the file directory, the date) is the caller's to lay out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command/run_request.h"

namespace seam {

struct InProcessGive {
    std::string listName;          // the list's DOS name
    std::string fileName;          // FILE as given on the command line
    std::string levelLetter = "5"; // LEVEL
    std::string areaLetter = "Y";  // AREA
    // The placement to run: PlaceFileOnList unless told.
    void (*place)(const RunRequest& request) = nullptr;
};

// Runs the GIVE; the exit code when the program ended on the way (thrown as
// ProgramEnded, see ThrowAtExit), nothing when the placement returned.
std::optional<int> GiveInProcess(const InProcessGive& give);

// An adoption of many files in one run, laid out as a GIVE's: its FILEs
// (none: the file directory's new files), level and area.
struct InProcessAdoption {
    std::string listName;
    std::vector<std::string> files;
    std::string levelLetter = "5";
    std::string areaLetter = "Y";
    bool dryRun = false; // the request's; the caller starts the dry run's recorder
};
std::optional<int> AdoptInProcess(const InProcessAdoption& adoption);

} // namespace seam
