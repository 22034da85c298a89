// The two boxes of the configuration loader on a real terminal: the notice
// of a first run and the question about an unreadable VANTRELL.CFG, where
// their rows stand at 25 and 50 rows, their frame and colours in colour and
// in monochrome, which keys and mouse reports answer the question, and the
// beep for those that do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/program_process.h"
#include "harness/terminal.h"

namespace {

const std::string kUnreadableConfig(1878, '\x01'); // one byte short of a record

constexpr const char* kHorizontal = "\xE2\x94\x80"; // ─
constexpr const char* kVertical = "\xE2\x94\x82";   // │

// The attribute a cell shows. A monochrome screen has no colours: it shows
// bright text in bold and a light grey background in reverse video, both in
// the terminal's own colours.
int Shown(const Screen& screen, int column, int row) {
    const ScreenCell& cell = screen.Cell(column, row);
    if (cell.foreground == -1 && cell.background == -1) {
        if (cell.reverse) {
            return cell.bold ? 0x7F : 0x70;
        }
        if (cell.bold) {
            return 0x0F;
        }
    }
    return screen.Attribute(column, row);
}

// Every cell of the frame around the whole screen: the corners, the edges,
// and all of them in one attribute.
void ExpectFrame(const Screen& screen, int attribute) {
    int rows = screen.Rows();
    EXPECT_EQ(screen.Cell(1, 1).glyph, "\xE2\x94\x8C");
    EXPECT_EQ(screen.Cell(80, 1).glyph, "\xE2\x94\x90");
    EXPECT_EQ(screen.Cell(1, rows).glyph, "\xE2\x94\x94");
    EXPECT_EQ(screen.Cell(80, rows).glyph, "\xE2\x94\x98");
    int wrong = 0;
    for (int column = 1; column <= 80; ++column) {
        for (int row : {1, rows}) {
            bool corner = column == 1 || column == 80;
            wrong += (!corner && screen.Cell(column, row).glyph != kHorizontal) ||
                     Shown(screen, column, row) != attribute;
        }
    }
    for (int row = 2; row < rows; ++row) {
        for (int column : {1, 80}) {
            wrong += screen.Cell(column, row).glyph != kVertical ||
                     Shown(screen, column, row) != attribute;
        }
    }
    EXPECT_EQ(wrong, 0) << screen.AllText();
}

// The cells of text starting at column in row, all in attribute.
void ExpectTextIn(const Screen& screen, int column, int row, std::size_t length, int attribute) {
    for (int c = column; c < column + static_cast<int>(length); ++c) {
        EXPECT_EQ(Shown(screen, c, row), attribute) << "column " << c << ", row " << row;
    }
}

struct Box {
    const char* what;
    bool question;     // the question about an unreadable file; else the notice of a first run
    std::string title; // as the terminal shows it
    std::size_t titleLength; // in characters
    int titleColumn;         // of the title's first character; its blank stands before it
    std::string message;
    int messageColumn;
    std::string prompt;
    int promptColumn;
};

const Box kNotice = {
    "notice",
    false,
    "Vantrell has not been fully configured \xE2\x94\x80\xE2\x94\x80 using default values",
    62,
    10,
    "After this run, use SYSOP:CONFIG to tune your installation",
    12,
    "Press any key to continue  ",
    27};
const Box kQuestion = {"question",
                       true,
                       "Problem reading configuration file -- it may be out-dated",
                       57,
                       12,
                       "Do you want to attempt to recreate it using default values?",
                       11,
                       "Your choice (YN; Enter = Y):  ",
                       26};

struct Display {
    const char* what;
    int rows;
    bool noColor;
    int titleRow;
    int title, message, prompt, frame; // attributes
};

const Display kDisplays[] = {
    {"colour, 25 rows", 25, false, 10, 0x4E, 0x0F, 0x0B, 0x0C},
    {"colour, 50 rows", 50, false, 23, 0x4E, 0x0F, 0x0B, 0x0C},
    {"monochrome, 25 rows", 25, true, 10, 0x70, 0x0F, 0x0F, 0x07},
    {"monochrome, 50 rows", 50, true, 23, 0x70, 0x0F, 0x0F, 0x07},
};

TEST(BoxScreen, RowsColumnsFrameAndColoursOnEachDisplay) {
    for (const Box& box : {kNotice, kQuestion}) {
        for (const Display& display : kDisplays) {
            SCOPED_TRACE(std::string(box.what) + ", " + display.what);
            Board board;
            if (box.question) {
                board.WriteConfig(kUnreadableConfig);
            }
            TerminalSession session({board.program, "NEW.ZIP", "5", "Y"},
                                    In(board, display.rows, display.noColor));
            ASSERT_TRUE(session.WaitForText(box.prompt.substr(0, 12)));
            Screen screen = session.Capture();
            ASSERT_EQ(screen.Rows(), display.rows);
            ExpectFrame(screen, display.frame);

            int titleRow = display.titleRow;
            EXPECT_EQ(screen.Find(box.title, titleRow), box.titleColumn) << screen.AllText();
            ExpectTextIn(screen, box.titleColumn - 1, titleRow, box.titleLength + 2, display.title);
            EXPECT_EQ(Shown(screen, box.titleColumn - 2, titleRow), 0x07);
            EXPECT_EQ(screen.Find(box.message, titleRow + 3), box.messageColumn);
            ExpectTextIn(screen, box.messageColumn, titleRow + 3, box.message.size(),
                         display.message);
            EXPECT_EQ(screen.Find(box.prompt.substr(0, 12), titleRow + 5), box.promptColumn);
            ExpectTextIn(screen, box.promptColumn, titleRow + 5, box.prompt.size(), display.prompt);
            for (int row : {titleRow + 1, titleRow + 2, titleRow + 4, titleRow + 6}) {
                EXPECT_EQ(screen.Text(row),
                          std::string(kVertical) + std::string(78, ' ') + kVertical)
                    << row;
            }
            // The cursor waits right after the prompt.
            EXPECT_EQ(session.Format("#{cursor_flag} #{cursor_x} #{cursor_y}"),
                      "1 " + std::to_string(box.promptColumn - 1 + int(box.prompt.size())) + " " +
                          std::to_string(titleRow + 4));
            session.SendKeys({"n"});
            ASSERT_TRUE(session.WaitForExit());
        }
    }
}

// A board whose configuration cannot be read but which is otherwise ready,
// so that a recreated configuration lets the run go on and succeed.
void MakeBoardWithUnreadableConfig(const Board& board) {
    board.WriteConfig(kUnreadableConfig);
    board.MakeFileList(3);
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
}

struct Answer {
    const char* what;
    std::vector<std::string> keys; // tmux key names
    std::string bytes;             // or raw bytes, such as mouse reports
};

void Send(TerminalSession& session, const Answer& answer) {
    if (!answer.keys.empty()) {
        session.SendKeys(answer.keys);
    } else {
        session.SendBytes(answer.bytes);
    }
}

// "Y" and Enter and a left click at the pointer's rest cell answer yes: the
// choice is echoed after the prompt, the configuration is made again, and
// the run's own lines follow below the box.
TEST(QuestionScreen, YesByKeyEnterOrClickIsEchoedAndRecreatesTheFile) {
    const Answer answers[] = {
        {"y", {"y"}, ""},
        {"Y", {"Y"}, ""},
        {"Enter", {"Enter"}, ""},
        {"left click", {}, "\x1b[<0;40;13M\x1b[<0;40;13m"},
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.what);
        Board board;
        MakeBoardWithUnreadableConfig(board);
        TerminalSession session({board.program, "NEW.ZIP", "5", "Y"}, In(board));
        ASSERT_TRUE(session.WaitForText("Your choice"));
        Send(session, answer);
        ASSERT_TRUE(session.WaitForExit());
        EXPECT_EQ(session.ExitCode(), 0);
        EXPECT_EQ(board.ReadFile("VANTRELL.CFG").size(), kConfigSize);
        EXPECT_EQ(board.ReadRecord(1).substr(0, 4), std::string("\x03NEW", 4));

        Screen screen = session.Capture();
        EXPECT_EQ(screen.Text(15), std::string(kVertical) + std::string(24, ' ') +
                                       "Your choice (YN; Enter = Y):  Y" + std::string(23, ' ') +
                                       kVertical)
            << screen.AllText();
        EXPECT_EQ(screen.Attribute(56, 15), 0x70); // black on light grey
        EXPECT_EQ(screen.Find("Checking the list", 16), 1) << screen.AllText(); // not centred
        EXPECT_EQ(screen.Text(17).rfind("File placed on file list.", 0), 0u);   // over the box
        EXPECT_EQ(session.Format("#{window_bell_flag}"), "0");
        EXPECT_EQ(session.Format("#{cursor_flag}#{mouse_any_flag}"), "10");
    }
}

// A key that is not a choice, Esc, the right button and a move away from the
// rest cell each beep, and the question stays as it was: nothing is answered
// until a choice comes, and then it is the choice that counts. A press whose
// release never comes is one click: the keyboard is heard again straight
// after it. A mouse report that is not well formed (pasted or garbled) is no
// click and no motion: it is dropped whole, and nothing beeps.
TEST(QuestionScreen, RefusedOrMalformedInputLeavesTheQuestionAsItWas) {
    struct Refused {
        Answer answer;
        bool beeps;
    };
    const Refused refused[] = {
        {{"x", {"x"}, ""}, true},
        {{"Esc", {"Escape"}, ""}, true},
        {{"right click", {}, "\x1b[<2;40;13M\x1b[<2;40;13m"}, true},
        {{"right press without its release", {}, "\x1b[<2;40;13M"}, true},
        {{"move down", {}, "\x1b[<35;40;20M"}, true},
        {{"move left", {}, "\x1b[<35;30;13M"}, true},
        {{"a sign", {}, "\x1b[<0;-40;13M\x1b[<0;-40;13m"}, false},
        {{"an extra field", {}, "\x1b[<0;40;13;1M\x1b[<0;40;13;1m"}, false},
        {{"a stray character", {}, "\x1b[<0;40;1-3M"}, false},
        {{"a missing field", {}, "\x1b[<0;40M\x1b[<0;40m"}, false},
        {{"an empty field", {}, "\x1b[<;40;13M\x1b[<0;;13M"}, false},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.answer.what);
        Board board;
        board.WriteConfig(kUnreadableConfig);
        TerminalSession session({board.program, "NEW.ZIP", "5", "Y"}, In(board));
        ASSERT_TRUE(session.WaitForText("Your choice"));
        Screen before = session.Capture();
        ASSERT_EQ(session.Format("#{window_bell_flag}"), "0");

        ProgramProcess program(board);
        const long readBefore = program.BytesRead();
        Send(session, r.answer);
        if (r.beeps) {
            EXPECT_TRUE(session.WaitForFormat("#{window_bell_flag}", "1"));
        }
        ASSERT_TRUE(program.WaitUntilIdle(readBefore));
        EXPECT_EQ(session.Format("#{window_bell_flag}"), r.beeps ? "1" : "0");
        EXPECT_FALSE(session.HasExited());
        EXPECT_EQ(session.Capture().AllText(), before.AllText());
        EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), kUnreadableConfig);

        session.SendKeys({"n"});
        ASSERT_TRUE(session.WaitForExit());
        EXPECT_EQ(session.ExitCode(), 255);
        EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), kUnreadableConfig);
        EXPECT_EQ(board.ReadFile("DEBUG.TXT"), "DISPLAYX\xB0"
                                               "255/Program cancelled/\xB0\r\n");
    }
}

// Any key or a move away from the rest cell ends the notice; a report that
// leaves the pointer where it rests is no motion and leaves it waiting.
TEST(NoticeScreen, EndsOnAMoveAwayFromTheRestCellOnly) {
    Board board;
    TerminalSession session({board.program, "NEW.ZIP", "5", "Y"}, In(board));
    ASSERT_TRUE(session.WaitForText("Press any key to continue"));
    ProgramProcess program(board);
    const long readBefore = program.BytesRead();
    session.SendBytes("\x1b[<35;41;14M"); // within a cell of the rest cell
    ASSERT_TRUE(program.WaitUntilIdle(readBefore));
    EXPECT_FALSE(session.HasExited());
    EXPECT_FALSE(board.Exists("VANTRELL.CFG"));
    session.SendBytes("\x1b[<35;40;20M");
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG").size(), kConfigSize);
    EXPECT_EQ(session.Format("#{window_bell_flag}"), "0");
}

} // namespace
