// The options of the program, for a sysop: recognised only as the first
// parameter and only in their own forms; a first parameter that begins with
// "-" is always taken as an option, so a file whose name begins with "-" is
// given with a directory part (./-NAME.ZIP).
//
//     brimfold -h | --help            the usage screen, then the options
//     brimfold --version              one line
//     brimfold --list [--json]        the file list as a table, or JSON Lines
//     brimfold --dry-run FILE LEVEL AREA
//     brimfold --new-list N           an empty VANTRELL.SOF of N records
#pragma once

#include "common/counted_string.h"

// Runs the option that the command line asks for, if any, and ends the
// program. --dry-run comes back, with the command line of the GIVE that
// follows it and the file services in their dry run; so does a command line
// without an option, untouched.
void TakeOption(int argc, char** argv);

// A refusal of the command line: "brimfold: " and the text on standard
// error, with a pointer to --help; exit code 255.
[[noreturn]] void RefuseCommandLine(const CountedString<255>& text);
