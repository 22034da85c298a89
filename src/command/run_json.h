// A GIVE's, an adoption's or a dry run's outcome as JSON Lines (--json), for
// scripts: on standard output one object for each file of the run, in its
// order, as its turn ends, then one object with the exit code, on every way
// out of the run. Nothing else reaches standard output: the screen (a
// notice, a question, the outcome lines, a fatal report, a dry run's
// account) goes to standard error, and errors stay there. The form stays
// the same for scripts; the manual page lists its fields:
//
//     {"kind":"file","given":"new.zip","name":"NEW.ZIP","outcome":"placed",...}
//     {"kind":"exit","exitCode":0,...}
#pragma once

#include <string>
#include <vector>

#include "command/placement.h"
#include "command/run_request.h"
#include "common/counted_string.h"

// At the start of a run with --json, before the console starts.
void StartRunJson(const RunRequest& request);

// A file of the run as its object names it: as the command line gave it
// (UTF-8; none for a file of the file directory that an adoption found),
// and as the GIVE looks for it (NAME.EXT).
struct RunFile {
    bool fromCommandLine = true;
    std::string given;
    CountedString<12> name;
};

// The run's files, in their order, before the first one's turn; a file not
// told by the end of the run is told as not given.
void ExpectFiles(std::vector<RunFile> files);
// The turn of the first file not told yet has ended: its object, from the
// placement's account (refusal: the line that refused it, for one the DOS
// side cannot reach).
void TellFile(const std::string& refusal = std::string());
// The files not told yet were not given (the list had no room before them).
void TellFilesNotGiven();

// For the test support.
void ResetRunJson();
