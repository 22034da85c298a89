// The mouse driver (interrupt 33h, functions 0, 3 and 4) on the terminal's
// SGR mouse reports, or on a test's script.

#include <algorithm>
#include <deque>

#include "pc/console_internal.h"
#include "pc/mouse_driver.h"
#include "pc/pc.h"

namespace pc {
namespace {

// Reports kept while nobody asks; the oldest go first.
constexpr std::size_t kMostQueued = 256;

struct Mouse {
    bool present = false;
    bool scripted = false;
    MouseDriver driver;
    std::deque<SgrMouseReport> reports;
    std::deque<internal::ScriptedReport> script;
};

Mouse mouse;

std::uint16_t Pixels(int cell) {
    return static_cast<std::uint16_t>(std::clamp(cell - 1, 0, 0xFFFF / kPixelsPerCell) *
                                      kPixelsPerCell);
}

// Takes the reports that have come, up to and with the first that changes
// the buttons, so that no click is lost between two queries.
void TakeReports() {
    while (!mouse.reports.empty()) {
        SgrMouseReport report = mouse.reports.front();
        mouse.reports.pop_front();
        if (ApplyMouseReport(mouse.driver, report)) {
            return;
        }
    }
}

void State(Registers& regs) {
    if (mouse.scripted) {
        if (!mouse.script.empty()) {
            internal::ScriptedReport report = mouse.script.front();
            mouse.script.pop_front();
            mouse.driver = {report.buttons, report.x, report.y};
        } else {
            mouse.driver.buttons = 0;
        }
    } else {
        internal::PrepareKeyRead();
        internal::PumpInput(0);
        TakeReports();
    }
    regs.bx = mouse.driver.buttons;
    regs.cx = mouse.driver.x;
    regs.dx = mouse.driver.y;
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

// ---- shared with the rest of the console ------------------------------------------

bool internal::MouseDriverPresent() {
    return mouse.present;
}

void internal::ResetMouse(bool present, bool scripted) {
    mouse = Mouse{};
    mouse.present = present;
    mouse.scripted = scripted;
}

void internal::UseScriptedReports(const std::vector<ScriptedReport>& reports) {
    mouse = Mouse{};
    mouse.present = true;
    mouse.scripted = true;
    mouse.script.assign(reports.begin(), reports.end());
}

void internal::DropMouseReports() {
    mouse.reports.clear();
}

void internal::QueueMouseReport(const SgrMouseReport& report) {
    if (mouse.scripted) {
        return;
    }
    if (mouse.reports.size() >= kMostQueued) {
        mouse.reports.pop_front();
    }
    // The terminal's row is the page row it shows.
    SgrMouseReport onPage = report;
    onPage.row = PageRowOfTerminalRow(report.row);
    mouse.reports.push_back(onPage);
}

bool internal::MouseReportsQueued() {
    return mouse.scripted ? !mouse.script.empty() : !mouse.reports.empty();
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
        if (!mouse.scripted) {
            // Chosen: what the terminal reported before the pointer was placed
            // is over, as a PC's mouse moves and clicks are over once read:
            // the pointer stands where it was put, and a button counts as down
            // only once a report shows it so. A press whose release never
            // came holds no button for good.
            internal::PumpInput(0);
            mouse.reports.clear();
            mouse.driver.buttons = 0;
        }
        mouse.driver.x = regs.cx;
        mouse.driver.y = regs.dx;
        return;
    default:
        return;
    }
}

} // namespace pc
