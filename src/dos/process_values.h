// What the process takes from the host, each replaceable by a value of its
// own: the date, the number of drives, the program's path (a DOS name), and
// the end of the process (after the exit steps have run; the handler must
// not return). Unset, the host's own. Only the platform layer reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dos/dos.h"

namespace dos {

struct ProcessValues {
    std::optional<Date> date;
    std::optional<std::uint8_t> driveCount;
    std::optional<std::string> programPath;
    void (*exitHandler)(int exitCode) = nullptr;
};
extern ProcessValues processValues;

// Forgets the exit steps and any pending run-time error reports.
void ForgetExitSteps();

} // namespace dos
