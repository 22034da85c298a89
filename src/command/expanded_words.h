// Words of a GIVE's command line that no level or area can be: what a shell
// leaves there when it has expanded a wildcard into several files, or an
// option typed last.
#pragma once

#include "command/run_request.h"

// Before the level is looked at: refuses the run, in one line on standard
// error with exit code 255, when the level or the area is a word longer than
// one character that holds a "." (a file name) or begins with "-" (an
// option). "SYSOP" as a level, or "files" as an area, stays as it is.
void RefuseWordsTakenForLevelOrArea(const RunRequest& request);
// Before the configuration is loaded: refuses the run the same way when a
// word after the area names a file of the file directory that the GIVE is to
// use. A further word that names none is ignored, as the board's programs
// expect.
void RefuseFilesAfterTheArea(const RunRequest& request);
