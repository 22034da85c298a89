// The program's spine: start-up order, the command line and the end of the
// run.
#pragma once

// The whole run; it ends the program, with the exit code of its outcome.
[[noreturn]] void RunProgram(int argc, char** argv);
