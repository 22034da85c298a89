// The files of a directory, for what shows a board's file directory to a
// sysop: the names as the host has them, so that they can be matched as the
// file services find names (exactly, else without regard to ASCII case).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace host {

// The entries of the directory that are files or links to files (never
// directories), by their host names (UTF-8 as stored, not checked), in byte
// order. Answers 0, or the DOS error when the directory cannot be read (3
// when it is not there). An empty name is the current directory.
dos::IoResult ListFiles(std::string_view dosDirectory, std::vector<std::string>& hostNames);

// The host path of a DOS name as an absolute path with links resolved, when
// it exists; else the host path as the file services would use it (empty
// for a drive the map does not name).
std::string FullHostPath(std::string_view dosName);

} // namespace host
