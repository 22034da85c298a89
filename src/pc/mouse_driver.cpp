// How an xterm mouse report changes the driver's state (mouse_driver.h).

#include "pc/mouse_driver.h"

#include <algorithm>

namespace pc {
namespace {

std::uint16_t Pixels(int cell) {
    return static_cast<std::uint16_t>(std::clamp(cell - 1, 0, 0xFFFF / kPixelsPerCell) *
                                      kPixelsPerCell);
}

} // namespace

bool ApplyMouseReport(MouseDriver& driver, const SgrMouseReport& report) {
    driver.x = Pixels(report.column);
    driver.y = Pixels(report.row);
    if ((report.code & (32 | 64 | 128)) != 0) {
        return false; // motion (a button held or none), the wheel, buttons 8 to 11
    }
    std::uint16_t bit = 0;
    switch (report.code & 3) {
    case 0:
        bit = 1;
        break;
    case 2:
        bit = 2;
        break;
    case 3:
        bit = 3;
        break; // the old form of a release: all buttons up
    default:
        return false; // the middle button
    }
    std::uint16_t before = driver.buttons;
    if (report.release || (report.code & 3) == 3) {
        driver.buttons = static_cast<std::uint16_t>(driver.buttons & ~bit);
    } else {
        driver.buttons = static_cast<std::uint16_t>(driver.buttons | bit);
    }
    return driver.buttons != before;
}

} // namespace pc
