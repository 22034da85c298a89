// The sysop's options that are runs of their own: --help, --version,
// --list and --new-list, as the run's request asks for them (the options,
// their words and their lines of --help are one table, kOptions in
// run_request.cpp).
#pragma once

#include "command/run_request.h"

// Runs the option that the request asks for, which ends the program; a
// GIVE and its dry run come back.
void RunSysopOption(const RunRequest& request);
