// How the sysop's options say no: one line on standard error that begins
// with "brimfold: ", and exit code 255. The command line, the options and
// --new-list use it.
#pragma once

#include <string>
#include <string_view>

// A refusal of the command line, with a pointer to --help.
[[noreturn]] void RefuseCommandLine(std::string_view text);
// An option that was understood but cannot do its work (no configuration,
// a list that cannot be opened or made), or a command line whose fault is
// not one of options (a wildcard expanded by the shell): the text alone.
[[noreturn]] void FailOption(std::string_view text);
// A word of the command line as a refusal names it: "WORD", in double
// quotes, whole.
std::string Quoted(std::string_view word);
