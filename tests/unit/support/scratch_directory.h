// A temporary directory under /tmp for tests that touch files: made the
// current directory while the test runs, removed with everything in it
// afterwards, and the previous current directory restored.
#pragma once

#include <string>
#include <string_view>

struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string path;     // absolute host path, no trailing "/"
    std::string previous; // the current directory before
};

// Host file helpers, relative to the current directory or absolute.
void WriteHostFile(const std::string& path, std::string_view bytes);
std::string ReadHostFile(const std::string& path);
bool HostEntryExists(const std::string& path);
void MakeHostDirectory(const std::string& path);
// The names of the entries of the current directory, each followed by a blank.
std::string EntriesOfCurrentDirectory();
