// The test seam of the process: the date, the drive count, the program path
// and the end of the process, as the platform's process values.
#include <utility>

#include "dos/process_values.h"
#include "seams/seam.h"

namespace seam {

void SetDate(std::optional<dos::Date> date) {
    dos::processValues.date = date;
}

void SetDriveCount(std::optional<std::uint8_t> count) {
    dos::processValues.driveCount = count;
}

void SetProgramPath(std::optional<std::string> dosPath) {
    dos::processValues.programPath = std::move(dosPath);
}

void SetExitHandler(ExitHandler handler) {
    dos::processValues.exitHandler = handler;
}

namespace {

[[noreturn]] void ThrowProgramEnded(int exitCode) {
    throw ProgramEnded{exitCode};
}

} // namespace

void ThrowAtExit() {
    SetExitHandler(ThrowProgramEnded);
}

void ClearExitSteps() {
    dos::ForgetExitSteps();
}

} // namespace seam
