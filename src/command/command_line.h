// The program's spine: start-up order, the command line, the usage screen and
// the end of the run.
#pragma once

#include <cstdint>

#include "common/counted_string.h"
extern const CountedString<8> programName;

// The whole run; it ends the program, with the exit code of its outcome.
[[noreturn]] void RunProgram(int argc, char** argv);
// The start-up order up to the command line: the console, direct video, the
// mouse, the common services.
void StartRunServices();
// The usage screen itself, without the end of the program.
void WriteUsageScreen();
// The version as the usage screen shows it: "1.00A (92-11-30-BF)".
CountedString<40> VersionText();

// ---- for the unit tests ------------------------------------------------------------

extern const std::int32_t releaseDateCode;
CountedString<8> ReleaseDateText(std::int32_t code);
