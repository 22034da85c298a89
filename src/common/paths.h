// The program's small layer over the DOS file services: the result of the
// last file operation, existence tests, a delete that never stops the
// program, taking file names apart, and the normal form of directory names.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

using PathText = CountedString<80>;

// What this module keeps. Other modules read it; they store an IoResult
// that they have examined through SetLastIoResult.
struct PathsState {
    // The stored IoResult of the last file operation the program examined.
    std::int16_t lastIoResult = 0;
};
extern PathsState pathsState;

void SetLastIoResult(std::int16_t code);
// The state as at start-up, for the test support.
void ResetPathsState();

bool IoOk();
bool FileExists(const PathText& path);
bool FileExistsQuiet(const PathText& path);
void DeleteFile(const PathText& path);
CountedString<8> FileRoot(const PathText& path);
CountedString<3> FileExtension(const PathText& path);
CountedString<12> FileNameOnly(const PathText& path);
PathText NormalisePath(const PathText& path, bool wantBackslash);

// ---- steps of the above, exported for their unit tests ----------------------------

struct SplitName {
    PathText directory;         // up to and including the last "\" or ":"
    CountedString<8> name;      // up to the first dot after the directory
    CountedString<4> extension; // from that dot, the dot included
};
SplitName SplitPath(const PathText& path);
