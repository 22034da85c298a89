// The dry run: a mode of the file services in which nothing on the host is
// changed. Every operation that would change a file or a directory (a
// record written, a file created or emptied, a file erased, a directory
// made, a file renamed) is recorded instead and answers as the host would
// have answered it; what only reads goes on as usual, and the list's lock is
// taken for real. A file that the run has "erased" is gone for the rest of
// the run: it is no longer found, opened or erased again, so that every
// later check sees what it would have seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dos::dry_run {

// From now on, until the process ends.
void Start();
bool Active();
// Back to changing the host, with nothing recorded: for tests only.
void Stop();

struct Change {
    enum class Kind { writeRecord, create, erase, makeDirectory, rename };
    Kind kind;
    std::string name;                // the DOS name the program used
    std::string newName;             // rename only
    std::uint64_t record = 0;        // writeRecord: the record, counted from 0
    std::vector<std::uint8_t> bytes; // writeRecord: what would have been written
};

// What the run would have changed, in the order it would have done it.
const std::vector<Change>& Changes();

// ---- the hooks of the file services (dos_files.cpp) -------------------------------

// Before a file is opened with the host flags: a file that would be created
// or emptied is recorded and opened on /dev/null instead (path and flags are
// changed); one the run has erased answers "file not found". Answers 0 to go
// on, else the result the open ends with.
IoResult BeforeOpen(std::string_view dosName, std::string& path, int& flags);
void NoteRecordWrite(std::string_view dosName, std::uint64_t record, const void* bytes,
                     std::size_t length);
// Each answers what the host would have answered, without doing it.
IoResult Erase(std::string_view dosName, const std::string& path);
IoResult MakeDirectory(std::string_view dosName, const std::string& path);
IoResult Rename(std::string_view fromDosName, std::string_view toDosName, const std::string& from);
// The run has erased the file at this host path.
bool Erased(const std::string& path);

} // namespace dos::dry_run
