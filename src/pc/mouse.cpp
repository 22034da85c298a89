// The mouse driver (interrupt 33h, functions 0, 3 and 4) on the terminal's
// SGR mouse reports, or on another source of reports (a test's script).

#include <algorithm>
#include <deque>

#include "pc/console_internal.h"
#include "pc/mouse_driver.h"
#include "pc/pc.h"

namespace pc {
namespace {

// Reports kept while nobody asks; the oldest go first.
constexpr std::size_t kMostQueued = 256;

std::uint16_t Pixels(int cell) {
    return static_cast<std::uint16_t>(std::clamp(cell - 1, 0, 0xFFFF / kPixelsPerCell) *
                                      kPixelsPerCell);
}

// The host's reports: what the terminal's SGR reports tell, read with the keys.
class TerminalReports final : public internal::MouseReports {
  public:
    std::deque<SgrMouseReport> reports;

    void Query(MouseDriver& driver) override {
        internal::PrepareKeyRead();
        internal::PumpInput(0);
        TakeReports(driver);
    }

    // Chosen: what the terminal reported before the pointer was placed
    // is over, as a PC's mouse moves and clicks are over once read:
    // the pointer stands where it was put, and a button counts as down
    // only once a report shows it so. A press whose release never
    // came holds no button for good.
    void Place(MouseDriver& driver) override {
        internal::PumpInput(0);
        reports.clear();
        driver.buttons = 0;
    }

    void Queue(const SgrMouseReport& report) override {
        if (reports.size() >= kMostQueued) {
            reports.pop_front();
        }
        // The terminal's row is the page row it shows.
        SgrMouseReport onPage = report;
        onPage.row = internal::PageRowOfTerminalRow(report.row);
        reports.push_back(onPage);
    }

    bool Queued() const override { return !reports.empty(); }
    void Drop() override { reports.clear(); }

  private:
    // Takes the reports that have come, up to and with the first that changes
    // the buttons, so that no click is lost between two queries.
    void TakeReports(MouseDriver& driver) {
        while (!reports.empty()) {
            SgrMouseReport report = reports.front();
            reports.pop_front();
            if (ApplyMouseReport(driver, report)) {
                return;
            }
        }
    }
};

TerminalReports terminalReports;

struct Mouse {
    bool present = false;
    MouseDriver driver;
    internal::MouseReports* reports = &terminalReports;
};

Mouse mouse;

void State(Registers& regs) {
    mouse.reports->Query(mouse.driver);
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

internal::MouseReports& internal::HostMouseReports() {
    return terminalReports;
}

void internal::ResetMouse(bool present, MouseReports& reports) {
    terminalReports.reports.clear();
    mouse = Mouse{};
    mouse.present = present;
    mouse.reports = &reports;
}

void internal::DropMouseReports() {
    mouse.reports->Drop();
}

void internal::QueueMouseReport(const SgrMouseReport& report) {
    mouse.reports->Queue(report);
}

bool internal::MouseReportsQueued() {
    return mouse.reports->Queued();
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
        mouse.reports->Place(mouse.driver);
        mouse.driver.x = regs.cx;
        mouse.driver.y = regs.dx;
        return;
    default:
        return;
    }
}

} // namespace pc
