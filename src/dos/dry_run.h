// The dry run: a layer of the file services (dos/file_services.h),
// right over the host's, in which nothing on the host is changed. Every
// operation that would change a file or a directory (a record written, a
// file created or emptied, a file erased, a directory made, a file renamed)
// is recorded instead, as an intent, and answers as the host would have
// answered it; what only reads goes on as usual, and the list's lock is
// taken for real. A file that the run has "erased" is gone for the rest of
// the run: it is no longer found, opened or erased again, so that every
// later check sees what it would have seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/file_services.h"

namespace dos::dry_run {

// From now on, until the process ends: the recorder, with nothing recorded
// yet, is stacked on the host's file services.
void Start();
bool Active();
// The recorder as a layer of the file services; once it is unstacked
// (dos/file_services.h), nothing is recorded and Changes() is empty.
FileServicesLayer& Recorder();

struct Change {
    enum class Kind { writeRecord, create, erase, makeDirectory, rename };
    Kind kind;
    std::string name;                // the DOS name the program used
    std::string newName;             // rename only
    std::uint64_t record = 0;        // writeRecord: the record, counted from 0
    std::vector<std::uint8_t> bytes; // writeRecord: what would have been written
};

// What the run would have changed, in the order it would have done it
// (nothing while the recorder is not stacked).
const std::vector<Change>& Changes();

} // namespace dos::dry_run
