// The program's small layer over the DOS file services: the result of the
// last file operation, existence tests, a delete that never stops the
// program, taking file names apart, and the normal form of directory names.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

using PathText = CountedString<80>;

// The stored IoResult of the last file operation the program examined.
extern std::int16_t lastIoResult;

struct SplitName {
    PathText directory;         // up to and including the last "\" or ":"
    CountedString<8> name;      // up to the first dot after the directory
    CountedString<4> extension; // from that dot, the dot included
};
SplitName SplitPath(const PathText& path);

bool IoOk();
bool FileExists(const PathText& path);
bool FileExistsQuiet(const PathText& path);
void DeleteFile(const PathText& path);
CountedString<8> FileRoot(const PathText& path);
CountedString<3> FileExtension(const PathText& path);
CountedString<12> FileNameOnly(const PathText& path);
PathText NormalisePath(const PathText& path, bool wantBackslash);
