// How the sysop's options say no: one line on standard error that begins
// with "brimfold: ", and exit code 255. The options and --new-list use it.
#pragma once

#include <string>
#include <string_view>

#include "common/counted_string.h"

// A refusal of the command line, with a pointer to --help.
[[noreturn]] void RefuseCommandLine(const CountedString<255>& text);
// An option that was understood but cannot do its work (no configuration,
// a list that cannot be opened or made), or a command line whose fault is
// not one of options (a wildcard expanded by the shell): the text alone.
[[noreturn]] void FailOption(const std::string& text);
// A parameter as a refusal names it: "NAME", in double quotes.
Text Quoted(std::string_view parameter);
// An option of count parameters (itself included) refuses any further one;
// form is the option as the refusal names it ("--new-list N").
void ExpectNoMore(int count, std::string_view form);
