// The program's spine: start-up order, the command line, the usage screen and
// the end of the run.
#pragma once

#include <cstdint>

#include "common/counted_string.h"
#include "platform/dos.h"

extern const CountedString<8> programName;
extern const CountedString<8> programCommand;
extern const CountedString<40> titleNotice;
extern const CountedString<5> versionText;
extern const std::int32_t releaseDateCode;
extern const CountedString<2> productCode;

extern CountedString<1> levelLetter;
extern CountedString<1> areaLetter;
extern std::uint8_t runErrorLevel;
extern dos::RecordFile fileList;

// The whole run; returns the exit code of a run that ends normally.
int RunProgram(int argc, char** argv);
// The start-up order up to the command line: the console, direct video, the
// mouse, the common services.
void StartRunServices();
void ReadCommandLine();
[[noreturn]] void ShowUsage();
// The usage screen itself, without the end of the program.
void WriteUsageScreen();
// The version as the usage screen shows it: "1.00A (92-11-30-BF)".
CountedString<40> VersionText();
void FinishRun();
CountedString<8> ReleaseDateText(std::int32_t code);
