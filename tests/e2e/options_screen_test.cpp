// The options at a real terminal: --list in colours that tell the flags
// apart, its rows within 80 columns on a wider terminal, and --help after the
// usage screen; the shell's prompt after each run in the terminal's own
// colours.
#include <time.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/terminal.h"

namespace {

// Today's day number of the host's local date: the run takes the real date.
std::int16_t Today() {
    time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    return DayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

class ListScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::int16_t today = Today();
        board.WriteConfig(ConfigBytes(3));
        board.MakeDirectory("FILES");
        board.WriteFile("FILES/NEW.ZIP", "data");
        board.WriteFile("FILES/NEW.S-D", "data");
        PutList(board, {
                           {"NEW", "ZIP", "NEW", "STAFF", today, 0, 0, 5, 'Y'},
                           {"OLD", "ZIP", "NEW", "JOE", static_cast<std::int16_t>(today - 400), 0,
                            0, 2, 'A'},
                           {},
                           {"BEYOND", "ZIP", "NEW", "JOE", today, 0, 0, 2, 'A'},
                       });
    }

    // The row of the screen that begins with text after blanks, or 0.
    static int RowOf(const Screen& screen, const std::string& text) {
        for (int row = 1; row <= screen.Rows(); ++row) {
            std::string shown = screen.Text(row);
            std::size_t start = shown.find_first_not_of(' ');
            if (start != std::string::npos && shown.compare(start, text.size(), text) == 0) {
                return row;
            }
        }
        return 0;
    }

    Screen ListAtATerminal(TerminalOptions options) {
        options.workingDirectory = board.directory;
        options.rows = 40;
        options.columns = 100;
        TerminalSession session({"sh", "-c", "./brimfold --list; echo \"after $?\""}, options);
        EXPECT_TRUE(session.WaitForExit());
        EXPECT_EQ(session.ExitCode(), 0);
        return session.Capture();
    }

    Board board;
};

TEST_F(ListScreen, ShowsTheFlagsInTheirColoursWithin80Columns) {
    Screen screen = ListAtATerminal({});
    int heading = RowOf(screen, "Slot Name.Ext");
    ASSERT_GT(heading, 0) << screen.AllText();
    EXPECT_EQ(screen.Attribute(1, RowOf(screen, "Board directory")), 0x0E); // yellow
    EXPECT_EQ(screen.Attribute(3, heading), 0x0B);                          // light cyan

    int live = heading + 1;
    EXPECT_EQ(screen.Attribute(screen.Find("NEW.ZIP", live), live), 0x0F); // white
    int old = heading + 2;
    EXPECT_EQ(screen.Attribute(screen.Find("e0", old), old), 0x0E);     // may be evicted
    EXPECT_EQ(screen.Attribute(screen.Find(" F", old) + 1, old), 0x0C); // file missing
    int free = heading + 3;
    EXPECT_EQ(screen.Text(free).substr(0, 1), ">"); // the slot a GIVE would take
    EXPECT_EQ(screen.Attribute(1, free), 0x0A);
    EXPECT_EQ(screen.Attribute(screen.Find("free", free), free), 0x0A);
    int beyond = heading + 4;
    EXPECT_EQ(screen.Attribute(screen.Find("BEYOND.ZIP", beyond), beyond), 0x08); // dark grey

    for (int row = 1; row <= screen.Rows(); ++row) {
        EXPECT_LE(screen.Text(row).size(), 80u) << row << ": " << screen.Text(row);
    }
    int after = RowOf(screen, "after 0");
    ASSERT_GT(after, heading) << screen.AllText();
    EXPECT_EQ(screen.Find("after 0", after), 1);
    EXPECT_EQ(screen.Attribute(1, after), 0x07); // the terminal's own colours again
}

TEST_F(ListScreen, NoColourShowsBrightTextBoldAndADumbTerminalPlainText) {
    Screen mono = ListAtATerminal({.noColor = true});
    int live = RowOf(mono, "Slot Name.Ext") + 1;
    const ScreenCell& name = mono.Cell(mono.Find("NEW.ZIP", live), live);
    EXPECT_TRUE(name.bold);
    EXPECT_EQ(name.foreground, -1); // no colour of its own

    Screen plain = ListAtATerminal({.term = "dumb"});
    for (int row = 1; row <= plain.Rows(); ++row) {
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(plain.Attribute(column, row), 0x07) << column << ", " << row;
            ASSERT_FALSE(plain.Cell(column, row).bold);
        }
    }
    EXPECT_GT(RowOf(plain, "after 0"), 0) << plain.AllText();
}

TEST(HelpScreen, FollowsTheUsageScreenWithTheOptionsInTheirColours) {
    Board board;
    TerminalOptions options;
    options.workingDirectory = board.directory;
    options.rows = 40;
    TerminalSession session({"sh", "-c", "./brimfold --help; echo \"after $?\""}, options);
    ASSERT_TRUE(session.WaitForExit());
    Screen screen = session.Capture();
    int first = 0;
    for (int row = 1; row <= screen.Rows() && first == 0; ++row) {
        first = screen.Text(row).rfind("Options:", 0) == 0 ? row : 0;
    }
    ASSERT_GT(first, 0) << screen.AllText();
    EXPECT_EQ(screen.Attribute(1, first), 0x0E);  // the label in yellow
    EXPECT_EQ(screen.Attribute(14, first), 0x05); // the option in magenta
    EXPECT_EQ(screen.Attribute(45, first), 0x0B); // its meaning in light cyan
    EXPECT_EQ(screen.Text(first + 7).substr(13, 9), "--dry-run");
    EXPECT_EQ(screen.Text(first + 13), "after 0") << screen.AllText();
    EXPECT_EQ(screen.Attribute(1, first + 13), 0x07);
    EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
}

// Text with each run of blanks as one blank, none at either end.
std::string Words(const std::string& text) {
    std::string words;
    for (char c : text) {
        if (c != ' ' && c != '\n') {
            words += c;
        } else if (!words.empty() && words.back() != ' ') {
            words += ' ';
        }
    }
    while (!words.empty() && words.back() == ' ') {
        words.pop_back();
    }
    return words;
}

// Chosen: on a terminal narrower than the screen, which cuts the screen's
// rows at its edge, the dry run's account is wrapped there instead: every
// word of it reaches the terminal, the files the eviction would keep too.
TEST(DryRunScreen, ChosenWrapsItsAccountAtANarrowTerminalsEdge) {
    Board board;
    const std::int16_t today = DayOf(2026, 12, 20);
    board.WriteConfig(ConfigBytes(2));
    board.MakeDirectory("FILES");
    for (const char* name : {"KEEP.ZIP", "KEEP.S-D", "THREE.ZIP", "FRESH.ZIP"}) {
        board.WriteFile(std::string("FILES/") + name, name);
    }
    PutList(board, {
                       {"KEEP", "ZIP", "KEEP", "JOE", today, 2, today, 2, 'A'},
                       {"THREE", "ZIP", "KEEP", "A LONG UPLOADER NAME",
                        static_cast<std::int16_t>(today - 100), 4,
                        static_cast<std::int16_t>(today - 40), 2, 'A'},
                   });
    const std::vector<std::string> dryRun = {"./brimfold", "--dry-run", "--today", "2026-12-20",
                                             "FRESH.ZIP",  "5",         "Y"};
    RunResult piped = board.Run({dryRun.begin() + 1, dryRun.end()});
    ASSERT_EQ(piped.exitCode, 0) << piped.output << piped.errors;
    std::size_t start = piped.output.find("Dry run:");
    ASSERT_NE(start, std::string::npos) << piped.output;
    const std::string account = piped.output.substr(start);
    ASSERT_NE(account.find("  kept FILES\\KEEP.S-D because another entry names it"),
              std::string::npos)
        << account;

    TerminalOptions options;
    options.workingDirectory = board.directory;
    options.columns = 60;
    options.rows = 24;
    TerminalSession session(dryRun, options);
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitCode(), 0);
    Screen screen = session.Capture(true);
    std::string shown;
    for (int row = 1; row <= screen.Rows(); ++row) {
        shown += screen.Text(row) + "\n";
    }
    start = shown.find("Dry run:");
    ASSERT_NE(start, std::string::npos) << shown;
    EXPECT_EQ(Words(shown.substr(start)), Words(account)) << shown;
}

} // namespace
