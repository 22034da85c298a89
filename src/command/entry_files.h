// The files that an entry of the list names, as the host finds them: its
// own file (NAME.EXT) and its description file (ROOT.S-D), in the file
// directory. The placement, the adoption of many files and their sharer
// searches name and compare them by these rules alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "command/file_list_entry.h"
#include "common/counted_string.h"
#include "common/paths.h"

// The entry's own file and its description file in the file directory.
PathText EntryFilePath(const FileListEntry& entry);
PathText DescriptionFilePath(const FileListEntry& entry);
// ROOT.S-D: the name of the description file of that root.
std::string DescriptionName(std::string_view root);

// The name by which the host finds a file of the file directory, as the
// file services look names up (dos/name_lookup.h): ASCII letters in upper
// case, and a final dot dropped (an entry with an empty extension names
// NAME., which the host finds as NAME). Two names that give the same host
// name are the same file.
std::string HostFileName(std::string_view dosName);
std::string EntryHostName(const FileListEntry& entry);
std::string DescriptionHostName(const CountedString<8>& descriptionRoot);
// The host names of the two files a record names: its own and its
// description file.
std::array<std::string, 2> FilesOfRecord(const std::uint8_t* record);

// Mended: a name from the list that holds a directory separator or a drive
// would make a delete reach outside the file directory; such a file is left
// alone, as one that cannot be deleted.
bool StaysInFileDirectory(std::string_view namePart);
