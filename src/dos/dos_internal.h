// How the DOS stand-ins of dos.h share their work with each other and with
// the rest of the platform layer: the host path a DOS name stands for, the
// DOS error of a host errno, and the small helpers of names. Only the
// platform layer and its unit tests include this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/host_paths.h"
#include "dos/identity.h"

namespace dos {

class FileServices; // dos/file_services.h
struct EntryLook;   // dos/file_services.h

// The host path a DOS name stands for (existing components found without
// regard to case, new ones as written).
std::string HostPath(std::string_view dosName);
// The same, with what the services told of its last component (not
// followed) when the lookup found it there as written (looked): a caller
// that looks at the entry at once takes that look rather than a second one.
std::string HostPath(std::string_view dosName, EntryLook& last, bool& looked);
// The DOS error for a host errno; ENOENT is 3 when a directory on the way is
// missing, so the host path is needed, and the services that tell whether
// it is there (the host's own unless told).
IoResult IoResultOfErrno(int hostErrno, const std::string& hostPath);
IoResult IoResultOfErrno(int hostErrno, const std::string& hostPath, FileServices& services);

// The run has changed a file of the board (a record written, a file deleted,
// renamed or made): from now on a failed write to standard output no longer
// changes the run's outcome.
void NoteBoardChanged();
// ---- the signals that end a run -------------------------------------------------

// Before the host call of each change of the board (a record written, a file
// made, deleted or renamed, a directory made): from the run's first change
// to its end, the signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT
// and the others that end a program by default) are held, so that what the
// run began is finished and told in its history before it ends as the
// signal asks.
void BeginBoardChange();
// The run has begun to change the board. A signal handler may ask.
bool EndSignalsHeld();
// Keeps a signal that ends the run for the main flow to take, the first of
// several; EndProgram ends the process by it after the exit steps. A signal
// handler may call it.
void KeepEndSignal(int signalNumber);
// The signal kept, 0 for none.
int KeptEndSignal();

// A write to standard output failed with hostErrno; the writer drops what it
// has and writes nothing more. Before any change of the board this ends the
// program with the run-time error of hostErrno; after one it tells the
// failure in one line on standard error and returns, so the run goes on to
// its own exit code. For a run that only shows the board (see
// EndQuietlyOnClosedPipe) a closed pipe ends the program by SIGPIPE.
void StandardOutputFailed(int hostErrno);
// The same, with the DOS error that hostErrno comes to.
void StandardOutputFailedAs(int hostErrno, IoResult code);

// The entry at the host path is a directory (a link to one is not), as the
// services tell it.
bool NamesDirectory(FileServices& services, const std::string& hostPath);

// The running program's real path on the host (links followed), as the
// process host in use tells it (process_host.h); empty when it cannot be
// read.
std::string RealProgramPath();

// Chosen: run by root, a board file is never reached through a symbolic
// link that another user planted, as the kernel's protected_symlinks rule
// has it in sticky directories, here in every directory: a link is followed
// only when root or the owner of the directory that holds it owns it.
// Before a board file at hostPath is opened or read: refuses the run, in one
// line, when its entry is such a link; answers what the entry was, for
// OpenedAsLooked. For any other user, nothing is looked at.
struct LinkLook {
    bool looked = false;
    bool link = false;
    FileIdentity entry;
};
LinkLook RefusePlantedLink(const std::string& hostPath);
// The file open on the host descriptor is the one the entry looked at leads
// to: the entry was not put in another's place meanwhile.
bool OpenedAsLooked(const LinkLook& look, const std::string& hostPath, int descriptor);

// ---- the drive map and the board directory ------------------------------------

// Reads BRIMFOLD.DRV in the host directory boardHost (found whatever its
// case) into the map; without the file the map is empty. Answers the line
// that tells what is wrong, "" when nothing is.
std::string ReadDriveMap(const std::string& boardHost);
// The DOS form of a host path: through the mapped drive whose directory
// holds it (the longest such), drive set to its letter; else the host path
// with "" for "/", drive 0. CP437.
std::string DosFormOf(const std::string& hostPath, char* drive = nullptr);
// From now on a DOS name under dosForm (on drive, 0 for none) lies under
// hostDirectory, and a relative name is relative to it.
void SetBoardDirectory(const std::string& hostDirectory, const std::string& dosForm, char drive);
// The board, the drive map and the held directory forgotten (for tests).
void ForgetBoardDirectory();
char BoardDrive();
// Another entry of directory whose name differs from name only in case, or "".
std::string CaseSiblingOf(const std::string& directory, const std::string& name);

} // namespace dos
