// The mouse driver (interrupt 33h, functions 0, 3 and 4) on the reports the
// keyboard takes in with its keys (the terminal's SGR reports), or on another
// source of reports (a test's script).

#include "pc/console_internal.h"
#include "pc/mouse_driver.h"
#include "pc/pc.h"

namespace pc {
namespace {

struct Mouse {
    bool present = false;
    MouseDriver driver;
};

Mouse mouse;

void State(Registers& regs) {
    internal::MouseReportsInUse().Query(mouse.driver);
    regs.bx = mouse.driver.buttons;
    regs.cx = mouse.driver.x;
    regs.dx = mouse.driver.y;
}

} // namespace

// ---- shared with the rest of the console ------------------------------------------

bool internal::MouseDriverPresent() {
    return mouse.present;
}

void internal::ResetMouse(bool present, MouseReports& reports) {
    mouse = Mouse{};
    mouse.present = present;
    UseMouseReports(reports);
}

// ---- interrupt 33h ---------------------------------------------------------------------

void MouseService(Registers& regs) {
    switch (regs.ax) {
    case 0x0000: // reset: a driver answers FFFFh and its number of buttons
        if (!mouse.present) {
            regs.ax = 0;
            regs.bx = 0;
            return;
        }
        mouse.driver = {0, 320, 96};
        regs.ax = 0xFFFF;
        regs.bx = 2;
        return;
    case 0x0003:
        if (!mouse.present) {
            regs.bx = 0;
            regs.cx = 0;
            regs.dx = 0;
            return;
        }
        State(regs);
        return;
    case 0x0004:
        internal::MouseReportsInUse().Place(mouse.driver);
        mouse.driver.x = regs.cx;
        mouse.driver.y = regs.dx;
        return;
    default:
        return;
    }
}

} // namespace pc
