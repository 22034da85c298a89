// What the test seam has set for the DOS half of the platform layer: the
// values that replace the host's. Set through platform/seam.h; read only by dos_*.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos.h"
#include "platform/seam.h"

namespace dos::overrides {

extern std::optional<Date> date;
extern std::optional<std::uint8_t> driveCount;
extern std::optional<std::string> programPath;
extern seam::ExitHandler exitHandler;

// Forgets the exit steps and any pending run-time error reports.
void ForgetExitSteps();

} // namespace dos::overrides
