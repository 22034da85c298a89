// What became of a file that an eviction could delete, for the placement's
// account, the run's history and the dry run's account alike.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/paths.h"

enum class FileFate : std::uint8_t {
    deleted,         // erased
    notThere,        // there was nothing of that name to erase
    refused,         // the host refused the erase
    keptShared,      // another live entry names it
    keptForNewEntry, // the given file, or the description file the new entry uses
    keptOutside,     // its name would reach outside the file directory
    keptBoardFile,   // one of the board's own files (board_files.h)
};
struct FileOutcome {
    PathText path;
    FileFate fate = FileFate::deleted;
};

// Why the eviction kept a file, in the words of the history and of the dry
// run's account ("it is a board file"); empty for a file deleted or found
// missing.
std::string_view WhyKept(FileFate fate);
