// The test seam of the DOS half of the platform layer.
#include <utility>

#include "platform/overrides.h"
#include "platform/seam.h"

namespace dos::overrides {

std::optional<Date> date;
std::optional<std::uint8_t> driveCount;
std::optional<std::string> programPath;
seam::ExitHandler exitHandler = nullptr;

} // namespace dos::overrides

namespace seam {

void SetDate(std::optional<dos::Date> date) {
    dos::overrides::date = date;
}

void SetDriveCount(std::optional<std::uint8_t> count) {
    dos::overrides::driveCount = count;
}

void SetProgramPath(std::optional<std::string> dosPath) {
    dos::overrides::programPath = std::move(dosPath);
}

void SetExitHandler(ExitHandler handler) {
    dos::overrides::exitHandler = handler;
}

void ClearExitSteps() {
    dos::overrides::ForgetExitSteps();
}

} // namespace seam
