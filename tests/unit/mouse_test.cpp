// The mouse driver behind interrupt 33h: xterm reports moving it and its
// buttons, the position a program sets, and the scripted driver of the tests.

#include <gtest/gtest.h>

#include "pc/console_internal.h"
#include "pc/mouse_driver.h"
#include "pc/pc.h"
#include "seams/seam.h"

namespace {

// Each fixture test talks to the driver as a program would: Call loads the registers, runs
// MouseService and returns them, so answers are read from the copy. Function 0 resets, 3 queries
// buttons (BX) and position (CX, DX), and 4 places the pointer. SetUp leaves no driver, so a test
// that needs one first installs it with ResetMouse or UseScriptedMouse. The table test skips the
// service and applies single reports to a bare MouseDriver.
pc::Registers Call(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    pc::Registers regs;
    regs.ax = function;
    regs.cx = cx;
    regs.dx = dx;
    pc::MouseService(regs);
    return regs;
}

struct ReportCase {
    const char* name;
    pc::SgrMouseReport report;
    std::uint16_t buttonsBefore;
    std::uint16_t buttonsAfter;
};

TEST(MouseReports, SetThePositionAtEightPixelsACellAndTheButtons) {
    // The left button is bit 0 and the right one bit 1, so a right press with left held gives 1 |
    // 2 = 3. Code 35 is motion (32) with no button (3), and 16 is Ctrl added to button 0, hence
    // still a left press.
    const ReportCase cases[] = {
        {"left press", {0, 41, 13, false}, 0, 1},
        {"right press", {2, 41, 13, false}, 1, 3},
        {"left release", {0, 41, 13, true}, 3, 2},
        {"right release", {2, 41, 13, true}, 2, 0},
        {"middle button: no button of this driver", {1, 41, 13, false}, 0, 0},
        {"motion keeps the buttons held", {32, 41, 13, false}, 1, 1},
        {"motion with none held", {35, 41, 13, false}, 0, 0},
        {"wheel", {64, 41, 13, false}, 0, 0},
        {"with Ctrl held", {16, 41, 13, false}, 0, 1},
        {"button 8: no button of this driver", {128, 41, 13, false}, 0, 0},
    };
    for (const ReportCase& c : cases) {
        pc::MouseDriver driver{c.buttonsBefore, 0, 0};
        bool changed = pc::ApplyMouseReport(driver, c.report);
        EXPECT_EQ(driver.buttons, c.buttonsAfter) << c.name;
        // The result tells of the buttons alone: every row moves the pointer from 0,0, yet rows
        // that keep their buttons expect false.
        EXPECT_EQ(changed, c.buttonsBefore != c.buttonsAfter) << c.name;
        EXPECT_EQ(driver.x, 320) << c.name; // column 41 is x 8 * 40
        EXPECT_EQ(driver.y, 96) << c.name;
    }
    pc::MouseDriver driver;
    // Reports count cells from 1, so the first cell must come out as pixel 0, not 8.
    pc::ApplyMouseReport(driver, {35, 1, 1, false});
    EXPECT_EQ(driver.x, 0);
    EXPECT_EQ(driver.y, 0);
}

class MouseDriverTest : public ::testing::Test {
  protected:
    void SetUp() override { seam::UseScriptedConsole(25); }
    void TearDown() override { seam::UseScriptedConsole(25); }
};

TEST_F(MouseDriverTest, WithoutADriverResetAnswersZero) {
    EXPECT_EQ(Call(0).ax, 0);
    // 0xCC is 4 * 0x33, the low word of the interrupt's vector.
    EXPECT_EQ(pc::PeekWord(0, 0xCC), 0);
}

TEST_F(MouseDriverTest, ChosenTerminalReportsAreTakenWithoutLosingAClick) {
    pc::internal::ResetMouse(true, pc::internal::HostMouseReports());
    pc::Registers reset = Call(0);
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.bx, 2);

    // Neither number is a multiple of 8, so rounding to a cell would show: 319 would become 312.
    Call(4, 319, 103);
    pc::Registers state = Call(3);
    EXPECT_EQ(state.cx, 319); // the position set, until a report moves it
    EXPECT_EQ(state.dx, 103);

    // Press and release arrive together: the press is seen first.
    pc::internal::QueueMouseReport({35, 10, 5, false});
    pc::internal::QueueMouseReport({0, 11, 5, false});
    pc::internal::QueueMouseReport({0, 11, 5, true});
    // This query takes the motion and the press but stops before the release; column 11 gives 8 *
    // 10 = 80.
    state = Call(3);
    EXPECT_EQ(state.bx, 1);
    EXPECT_EQ(state.cx, 80);
    EXPECT_EQ(state.dx, 32);
    state = Call(3);
    EXPECT_EQ(state.bx, 0);
    EXPECT_FALSE(pc::internal::MouseReportsQueued());
}

// Placing the pointer ends what the terminal reported before: a motion then
// is no motion now, and a press whose release never came holds no button.
TEST_F(MouseDriverTest, ChosenPlacingThePointerForgetsEarlierReportsAndButtons) {
    pc::internal::ResetMouse(true, pc::internal::HostMouseReports());
    Call(0);
    pc::internal::QueueMouseReport({2, 40, 13, false}); // right press, no release
    EXPECT_EQ(Call(3).bx, 2);
    // Left in the queue, this motion would move the pointer to 552,16 at the next query.
    pc::internal::QueueMouseReport({35, 70, 3, false});
    Call(4, 319, 103);
    EXPECT_FALSE(pc::internal::MouseReportsQueued());
    pc::Registers state = Call(3);
    EXPECT_EQ(state.bx, 0);
    EXPECT_EQ(state.cx, 319);
    EXPECT_EQ(state.dx, 103);
}

TEST_F(MouseDriverTest, ScriptedReportsComeOneAQueryThenTheLastPositionWithNoButtons) {
    seam::UseScriptedMouse({{1, 8, 16}, {2, 24, 32}});
    EXPECT_EQ(Call(0).ax, 0xFFFF);
    EXPECT_NE(pc::PeekWord(0, 0xCC), 0);
    // Placing the pointer does not use up scripted reports: the next query still answers 8,16.
    Call(4, 319, 103);
    pc::Registers state = Call(3);
    EXPECT_EQ(state.bx, 1);
    EXPECT_EQ(state.cx, 8);
    EXPECT_EQ(state.dx, 16);
    state = Call(3);
    EXPECT_EQ(state.bx, 2);
    EXPECT_EQ(state.cx, 24);
    state = Call(3);
    EXPECT_EQ(state.bx, 0);
    EXPECT_EQ(state.cx, 24);
    EXPECT_EQ(state.dx, 32);
    Call(4, 319, 103);
    state = Call(3);
    EXPECT_EQ(state.bx, 0);
    EXPECT_EQ(state.cx, 319);
    EXPECT_EQ(state.dx, 103);
}

} // namespace
