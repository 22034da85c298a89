// How the DOS stand-ins of dos.h share their work with each other and with
// the rest of the platform layer: the host path a DOS name stands for, the
// DOS error of a host errno, and the small helpers of names. Only the
// platform layer and its unit tests include this header.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace dos {

// The host path a DOS name stands for (existing components found without
// regard to case, new ones as written).
std::string HostPath(std::string_view dosName);
// The DOS error for a host errno; ENOENT is 3 when a directory on the way is
// missing, so the host path is needed.
IoResult IoResultOfErrno(int hostErrno, const std::string& hostPath);

// Before a file is opened for writing: a write beyond the file size limit
// fails (EFBIG) instead of ending the process by SIGXFSZ.
void IgnoreFileSizeSignal();

// The run has changed a file of the board (a record written, a file deleted,
// renamed or made): from now on a failed write to standard output no longer
// changes the run's outcome.
void NoteBoardChanged();
// A write to standard output failed with hostErrno; the writer drops what it
// has and writes nothing more. Before any change of the board this ends the
// program with the run-time error of hostErrno; after one it tells the
// failure in one line on standard error and returns, so the run goes on to
// its own exit code. For a run that only shows the board (see
// EndQuietlyOnClosedPipe) a closed pipe ends the program by SIGPIPE.
void StandardOutputFailed(int hostErrno);

// a to z as A to Z; every other byte as it is.
inline char FoldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The host path of name in directory: name alone for the empty directory.
std::string JoinPath(const std::string& directory, std::string_view name);

} // namespace dos
