// The file directory held for the run, and the host calls on the entries
// of the board through it. Only the platform layer includes this header.
#pragma once

#include <string>

struct stat;

namespace dos {

// The file directory held open: entries directly in it are reached through
// its descriptor, whatever becomes of its path meanwhile.
bool HoldDirectoryAt(const std::string& hostDirectory);
void ReleaseFileDirectory();

// An entry as the host calls take it: directory is the held directory's
// descriptor and name the entry's name in it when the entry lies directly
// in the held directory; otherwise directory is AT_FDCWD and name the path.
struct HostEntry {
    int directory = -100; // AT_FDCWD
    std::string name;
    std::string path; // the whole host path, for messages and errors
};
HostEntry EntryOf(const std::string& hostPath);

// stat or lstat (follow false) of a host path, through the held directory;
// the held directory itself as it was when it was held.
int StatEntry(const std::string& path, struct stat& info, bool follow);
// Opens the entry at path with the host's open flags, through the held
// directory; -1 with errno set.
int OpenDescriptor(const std::string& path, int flags);
// What a run of root has just made at path, open as descriptor, given the
// owner and group of the directory it was made in.
void GiveToTheDirectorysOwner(int descriptor, const std::string& path);
// Before a file is opened for writing: a write beyond the file size limit
// fails (EFBIG) instead of ending the process by SIGXFSZ.
void IgnoreFileSizeSignal();

} // namespace dos
