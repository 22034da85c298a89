// What tests replace in the platform layer: the date, the drive count, the
// process end, keys, the mouse, tones and pauses, the terminal, and failures
// of single file operations. The library of these seams is linked by the
// tests only, never by the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/file_services.h"
#include "pc/console_internal.h"

namespace seam {

// The process as the test fixes it (a scripted process host in the place of
// the host's own): the date, the drive count, and the running program's
// path on the host, from which start-up settles the board directory as it
// does for the real program (its drive map, the DOS names); unset, the
// host's own answer.
void SetDate(std::optional<dos::Date> date);
void SetDriveCount(std::optional<std::uint8_t> count);
void SetProgramPath(std::optional<std::string> hostPath);

// Replaces the end of the process (after the exit steps have run). The
// handler must not return; tests throw from it.
using ExitHandler = void (*)(int exitCode);
void SetExitHandler(ExitHandler handler);
// What the end of the process throws once ThrowAtExit is in place.
struct ProgramEnded {
    int exitCode;
};
// The end of the process (after the exit steps) throws ProgramEnded, so
// that the test goes on after it.
void ThrowAtExit();
// Forgets the installed exit steps.
void ClearExitSteps();

// A console without a terminal: the video page, the BIOS values and the
// cursor work as usual, nothing is written to standard output, and keys come
// from PushKeys. rows is the number of text rows; mode the video mode at start.
void UseScriptedConsole(int rows, std::uint8_t videoMode = 3);
// Standard output is no terminal: the screen goes out as lines of plain
// text, collected in writes (one entry a write) instead of written.
void UsePlainTextOutput(std::vector<std::string>* writes);
// Raw PC key bytes as ReadKey gives them (0 then the scan code for an
// extended key).
void PushKeys(std::string_view bytes);
// Input ends once the pushed keys are used up.
void EndKeys();
// The pushed keys come from a pipe or a file, not from a terminal.
void KeysFromPipe();

struct MouseReport {
    std::uint16_t buttons; // bit 0 left, bit 1 right
    std::uint16_t x;       // pixels, 8 a cell, from 0
    std::uint16_t y;
};
// A mouse driver is present; each state query takes the next report, and
// once they are used up the driver reports the last position it was given,
// with no buttons.
void UseScriptedMouse(std::vector<MouseReport> reports);

struct Tone {
    unsigned hertz;    // 0 for silence
    unsigned atMillis; // time on the recorded clock when it started
};
// Tones and pauses are recorded, not sounded or waited for.
void RecordSoundAndTime();
std::vector<Tone> RecordedTones();
unsigned RecordedMillis();

using FileOp = dos::FileOp;
// The occurrence-th operation of that kind (from 1, counted from this call)
// fails as if the host had answered errno. Reads and writes count records and
// lines, not host calls; open is Reset or ResetForReading, create is Rewrite or
// CreateNew, flush a text file's Flush, find FindFirst, rename Rename, lock any
// TryLock or TryLockRecord, commit Commit. The creation of a whole file counts
// as one create and one write, either of which may fail before anything is made.
void FailFileOperation(FileOp op, int occurrence, int hostErrno);
void ClearFileFaults();

} // namespace seam

namespace dos::dry_run {

// Back to changing the host, with nothing recorded: the recorder is
// unstacked from the file services.
void Stop();

} // namespace dos::dry_run

namespace pc::internal {

// For unit tests: a terminal (or plain text) of the given size whose writes
// are collected, one entry per write, instead of going to standard output
// (writes nullptr: they go to standard output after all).
void CaptureOutput(OutputKind kind, int terminalRows, int terminalColumns,
                   std::vector<std::string>* writes, bool monochrome = false);
// For unit tests: the captured terminal takes a new size, as a resize does.
void ResizeCapturedTerminal(int terminalRows, int terminalColumns);
// Back to no output at all.
void StopOutput();

} // namespace pc::internal
