/*
 * Hands the untouched argument count and vector straight to RunProgram.
 */
#include "command/command_line.h"

int main(int argc, char** argv) {
    RunProgram(argc, argv);
}
