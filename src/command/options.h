// The options of the program, for a sysop: recognised only as the first
// parameter (after a --wait SECONDS, which may stand in front of any of
// them or of a GIVE) and only in their own forms; a first parameter that
// begins with "-" is always taken as an option, so a file whose name begins
// with "-" is given with a directory part (./-NAME.ZIP). The options, their
// parameters and their lines of --help are one table, kOptions in
// options.cpp.
#pragma once

// Runs the option that the command line asks for, if any, and ends the
// program. --dry-run comes back, with the command line of the GIVE that
// follows it and the file services in their dry run; so does a command line
// without an option, untouched.
void TakeOption(int argc, char** argv);
