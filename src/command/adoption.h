// The adoption of many files in one run (--adopt LEVEL AREA [FILE...]):
// each FILE, taken as a GIVE takes its file, or, with none, every file of
// the file directory that no live entry names, in the order of their DOS
// names. The outcome is that of GIVEs of the same files one after the other
// on the same day: the same slots, renewals, evictions, files deleted and
// kept, and history lines, up to the first file that finds no room; the
// files after it are not given. But it is one run: one turn with the list,
// one pass over it (adoption_list.h), one write of the history.
#pragma once

#include "command/run_request.h"

// Captures today, gives the request's files (or the file directory's new
// ones) in turn and tells each one's outcome in a line of its own, then a
// line that counts them. The run's ErrorLevel: 0 when every file was placed
// or renewed, 200 when the list had no room for one (also when another was
// refused or not found), 255 when one was refused or not found.
void AdoptFiles(const RunRequest& request);

// For the test support.
void ResetAdoption();
