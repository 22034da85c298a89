// One GIVE run in the test's own process, as the unit tests and the fuzz
// targets drive the placement: the request of the GIVE, the run's level and
// area, the list opened as a run opens it, the placement, and the list
// closed after it. The board (the list, the configuration, the file
// directory, the date) is the caller's to lay out.
#pragma once

#include <optional>
#include <string>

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

} // namespace seam
