// Every screen on the terminal sizes sysops use: 80×24 (xterm's and most SSH
// clients' default), 80×20, 80×12, 100×40 and 60×24. The page keeps its 25
// rows inside the program; a shorter terminal leaves out the page's rows of
// blanks, then its rows of frame lines alone, from the bottom up, so every
// message stands whole, in its order, in its column (cut at a narrower
// terminal's edge), and the shell's prompt after the run stands on clear rows
// with the terminal's settings as they were; a screen whose rows of text do
// not fit leaves the top ones in the scroll-back. And a window resized while
// the question waits, drawn again at each size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/terminal.h"
#include "harness/tools.h"

namespace {

const std::string kUnreadableConfig(1878, '\x01');  // one byte short of a record
constexpr const char* kTopLeft = "\xE2\x94\x8C";    // ┌
constexpr const char* kVertical = "\xE2\x94\x82";   // │
constexpr const char* kBottomLeft = "\xE2\x94\x94"; // └

// A text and the column where it starts on the 80-column page.
struct Message {
    std::string text;
    int column;
};

// A text that the program centres with a blank each side (the title and
// detail lines): its first character's column.
Message Centred(const std::string& text, int blanksAround = 2) {
    int width = static_cast<int>(text.size()) + blanksAround;
    return {text, (80 - width) / 2 + 1 + blanksAround / 2};
}

Message Left(const std::string& text, int column = 1) {
    return {text, column};
}

// The first characters of a UTF-8 text that fit from column to the edge.
std::string CutAtEdge(const std::string& text, int column, int columns) {
    int room = columns - column + 1;
    std::size_t at = 0;
    for (int taken = 0; at < text.size() && taken < room; ++taken) {
        at += Utf8Length(static_cast<unsigned char>(text[at]));
    }
    return text.substr(0, at);
}

// Each message on a row of its own below the one before, in its column,
// whole or cut at the terminal's edge. Answers the last message's row.
int ExpectMessages(const Screen& screen, const std::vector<Message>& messages, int columns,
                   int fromRow = 1) {
    int row = fromRow;
    for (const Message& message : messages) {
        std::string shown = CutAtEdge(message.text, message.column, columns);
        int found = row;
        while (found <= screen.Rows() && screen.Find(shown, found) != message.column) {
            ++found;
        }
        EXPECT_LE(found, screen.Rows()) << "\"" << shown << "\" at column " << message.column
                                        << " below row " << row << " is missing:\n"
                                        << screen.AllText();
        if (found > screen.Rows()) {
            return row;
        }
        row = found + 1;
    }
    return row - 1;
}

bool Shows(const Screen& screen, const std::vector<Message>& messages, int columns) {
    int row = 1;
    for (const Message& message : messages) {
        std::string shown = CutAtEdge(message.text, message.column, columns);
        while (row <= screen.Rows() && screen.Find(shown, row) != message.column) {
            ++row;
        }
        if (row++ > screen.Rows()) {
            return false;
        }
    }
    return true;
}

// ---- the screens ---------------------------------------------------------------------------

std::vector<Message> UsageMessages(const Board&) {
    return {
        Centred("Brimfold places a file on the Vantrell file list"),
        Left("Version:     1.00A (92-11-30-BF)"),
        Left("Purpose:     Vantrell GIVE command, via the DOS command line"),
        Left("Format:      BRIMFOLD filename level area"),
        Left("Parms:       filename  File to be placed on file list"),
        Left("level     [S]ysop  [E]verybody or number  (that level and higher)", 14),
        Left("area      One-character file area", 14),
        Left("Examples:    BRIMFOLD FORSYSOP.ZIP S X"),
        Left("BRIMFOLD HIGHLEVS.LZH 5 Y", 14),
        Left("ErrorLevel:  0 for success; 200 for no room on list; 255 for other error"),
        Left("Notes:       This program MUST be run from the Vantrell directory."),
        Left("The description file is assumed to be the same root name", 14),
        Left("as the file being given, but with an extension of S-D.", 14),
    };
}

// Every line of --help that holds text, as the program writes it to a pipe,
// in the column where its text starts.
std::vector<Message> HelpMessages(const Board&) {
    Board elsewhere;
    std::vector<Message> messages;
    for (const std::string& line : elsewhere.Run({"--help"}).lines) {
        std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos) {
            messages.push_back({line.substr(start), static_cast<int>(start) + 1});
        }
    }
    return messages;
}

const std::vector<Message> kNotice = {
    {"Vantrell has not been fully configured \xE2\x94\x80\xE2\x94\x80 using default values", 10},
    {"After this run, use SYSOP:CONFIG to tune your installation", 12},
    {"Press any key to continue", 27},
};
const std::vector<Message> kQuestion = {
    {"Problem reading configuration file -- it may be out-dated", 12},
    {"Do you want to attempt to recreate it using default values?", 11},
    {"Your choice (YN; Enter = Y):", 26},
};

std::vector<Message> NoticeMessages(const Board&) {
    return kNotice;
}
std::vector<Message> QuestionMessages(const Board&) {
    return kQuestion;
}
std::vector<Message> NoMessages(const Board&) {
    return {};
}

// After the notice the run goes on from its prompt, centred.
std::vector<Message> AfterNotice(const Board&) {
    return {{"Press any key to continue  Checking the list...", 27},
            Centred("File placed on file list.", 0)};
}
std::vector<Message> AfterYes(const Board&) {
    return {{"Your choice (YN; Enter = Y):  Y", 26},
            Left("Checking the list..."),
            Left("File placed on file list.")};
}
std::vector<Message> Cancelled(const Board&) {
    return {Centred("Program cancelled")};
}
std::vector<Message> ListMissing(const Board& board) {
    return {Centred("Can not open " + HomeOf(board) + "VANTRELL.SOF"), Centred("File not found", 1),
            Left("brimfold: no file list; brimfold --new-list N makes one")};
}
std::vector<Message> IllegalLevel(const Board&) {
    return {Centred("Illegal eligibility level"), Centred("Must be S, E, or 1 to 8", 1)};
}
std::vector<Message> Placed(const Board&) {
    return {Left("Checking the list..."), Left("File placed on file list.")};
}

void ReadyBoard(const Board& board) {
    board.MakeFileList(3);
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
}
void FirstRun(const Board& board) {
    ReadyBoard(board);
}
void UnreadableConfig(const Board& board) {
    ReadyBoard(board);
    board.WriteConfig(kUnreadableConfig);
}
void NoList(const Board& board) {
    board.WriteConfig(ConfigBytes(100));
    board.MakeDirectory("FILES");
    board.WriteFile("FILES/NEW.ZIP", "data");
}
void Configured(const Board& board) {
    ReadyBoard(board);
    board.WriteConfig(ConfigBytes(100));
}
void Bare(const Board&) {}

struct ScreenCase {
    const char* name;
    void (*setUp)(const Board&);
    std::vector<std::string> arguments;
    std::vector<Message> (*waiting)(const Board&); // the box that waits for the answer
    // A tmux key name, or "click" for the left button at the pointer's rest
    // cell; empty when nothing waits.
    std::string answer;
    std::vector<Message> (*after)(const Board&);
    int exitCode;
    // Its rows of text may outnumber a short terminal's: the top ones then
    // go to the scroll-back.
    bool mayScroll;
};

const std::vector<std::string> kGive = {"NEW.ZIP", "5", "Y"};

const ScreenCase kScreens[] = {
    {"Usage", Bare, {}, NoMessages, "", UsageMessages, 255, true},
    {"Help", Bare, {"--help"}, NoMessages, "", HelpMessages, 0, true},
    {"Notice", FirstRun, kGive, NoticeMessages, "x", AfterNotice, 0, false},
    {"QuestionYes", UnreadableConfig, kGive, QuestionMessages, "y", AfterYes, 0, false},
    {"QuestionNo", UnreadableConfig, kGive, QuestionMessages, "n", Cancelled, 255, false},
    {"QuestionClick", UnreadableConfig, kGive, QuestionMessages, "click", AfterYes, 0, false},
    {"ListMissing", NoList, kGive, NoMessages, "", ListMissing, 255, false},
    {"IllegalLevel", Bare, {"NEW.ZIP", "X", "Y"}, NoMessages, "", IllegalLevel, 255, false},
    {"OutcomeLines", Configured, kGive, NoMessages, "", Placed, 0, false},
};

struct Size {
    int columns;
    int rows;
};

void PrintTo(const Size& size, std::ostream* out) {
    *out << size.columns << "x" << size.rows;
}
void PrintTo(const ScreenCase& screenCase, std::ostream* out) {
    *out << screenCase.name;
}

const Size kSizes[] = {{80, 24}, {80, 20}, {80, 12}, {100, 40}, {60, 24}};

// The program run from a shell that notes the terminal's settings before and
// after it, then prints its exit code where the prompt would stand.
std::vector<std::string> InShell(const std::vector<std::string>& arguments) {
    std::string command = "./brimfold";
    for (const std::string& argument : arguments) {
        command += " " + argument;
    }
    return {"sh", "-c",
            "stty -a > before.txt; " + command +
                "; code=$?; stty -a > after.txt; printf 'shell %s' $code; exit $code"};
}

// The messages the pane shows: all of them, or for a screen that may scroll
// the last ones, from the first that stands on the pane (those above it
// went to the scroll-back).
std::vector<Message> OnThePane(const Screen& screen, std::vector<Message> messages, bool mayScroll,
                               int columns) {
    auto onThePane = [&](const Message& message) {
        for (int row = 1; row <= screen.Rows(); ++row) {
            if (screen.Find(CutAtEdge(message.text, message.column, columns), row) ==
                message.column) {
                return true;
            }
        }
        return false;
    };
    while (mayScroll && !messages.empty() && !onThePane(messages.front())) {
        messages.erase(messages.begin());
    }
    return messages;
}

class SizesScreen : public ::testing::TestWithParam<std::tuple<Size, ScreenCase>> {};

TEST_P(SizesScreen, ChosenEveryMessageWholeInItsOrderAndACleanPromptAfter) {
    const auto& [size, screenCase] = GetParam();
    Board board;
    screenCase.setUp(board);
    TerminalOptions options = In(board);
    options.rows = size.rows;
    options.columns = size.columns;
    TerminalSession session(InShell(screenCase.arguments), options);
    int columns = std::min(size.columns, 80);

    std::vector<Message> waiting = screenCase.waiting(board);
    if (!waiting.empty()) {
        ASSERT_TRUE(session.WaitForScreen(
            [&](const Screen& s) { return Shows(s, waiting, columns); }, "the box"));
        Screen box = session.Capture();
        ASSERT_EQ(box.Rows(), size.rows);
        EXPECT_EQ(box.Cell(1, 1).glyph, kTopLeft) << box.AllText();
        int promptRow = ExpectMessages(box, waiting, columns);
        // Every row of the terminal down to the box's bottom is the box's: no
        // row of the shell's is left; below the box the terminal is blank.
        int bottom = 2;
        while (bottom <= size.rows && box.Cell(1, bottom).glyph == kVertical) {
            ++bottom;
        }
        if (bottom <= size.rows) {
            EXPECT_EQ(box.Cell(1, bottom).glyph, kBottomLeft) << "row " << bottom << "\n"
                                                              << box.AllText();
        }
        for (int row = bottom + 1; row <= size.rows; ++row) {
            EXPECT_EQ(box.Text(row), "") << "row " << row;
        }
        int promptEnd = waiting.back().column + static_cast<int>(waiting.back().text.size()) + 2;
        EXPECT_EQ(session.Format("#{cursor_flag} #{cursor_y}"),
                  "1 " + std::to_string(promptRow - 1));
        EXPECT_EQ(session.Format("#{cursor_x}"), std::to_string(std::min(promptEnd, columns) - 1));
        if (screenCase.answer == "click") {
            // The left button at the pointer's rest cell, in the message's row.
            int row = ExpectMessages(box, {waiting[1]}, columns);
            std::string at = "40;" + std::to_string(row);
            session.SendBytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
        } else {
            session.SendKeys({screenCase.answer});
        }
    }
    ASSERT_TRUE(session.WaitForText("shell " + std::to_string(screenCase.exitCode)));
    Screen screen = session.Capture();
    std::vector<Message> after =
        OnThePane(screen, screenCase.after(board), screenCase.mayScroll, columns);
    EXPECT_FALSE(after.empty()) << screen.AllText();
    int last = ExpectMessages(screen, after, columns);
    // Every message reached the terminal: on the pane, or scrolled off it.
    ExpectMessages(session.Capture(true), screenCase.after(board), columns);

    // The shell's line stands below the program's last, alone, and nothing
    // of a box's frame is left around it.
    std::string shell = "shell " + std::to_string(screenCase.exitCode);
    int shellRow = last + 1;
    while (shellRow < screen.Rows() && screen.Text(shellRow).empty()) {
        ++shellRow;
    }
    EXPECT_EQ(screen.Text(shellRow), shell) << screen.AllText();
    for (int row = shellRow + 1; row <= screen.Rows(); ++row) {
        EXPECT_EQ(screen.Text(row), "") << "row " << row << "\n" << screen.AllText();
    }
    EXPECT_EQ(session.Format("#{cursor_flag}#{mouse_any_flag}"), "10");
    std::string before = board.ReadFile("before.txt");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(board.ReadFile("after.txt"), before);
}

std::string CaseName(const ::testing::TestParamInfo<SizesScreen::ParamType>& param) {
    const Size& size = std::get<0>(param.param);
    return std::string(std::get<1>(param.param).name) + "At" + std::to_string(size.columns) + "x" +
           std::to_string(size.rows);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizesScreen,
                         ::testing::Combine(::testing::ValuesIn(kSizes),
                                            ::testing::ValuesIn(kScreens)),
                         CaseName);

// Resized from 80×25 to 80×20, 80×12 and back while the question waits, the
// box is drawn again whole at each size; a key typed straight after a resize
// is the answer, and nothing else reaches the box.
TEST(ResizedScreen, ChosenTheQuestionIsDrawnAgainAtEachSizeAndKeepsWhatIsTyped) {
    Board board;
    UnreadableConfig(board);
    TerminalSession session(InShell(kGive), In(board));
    ASSERT_TRUE(session.WaitForScreen([](const Screen& s) { return Shows(s, kQuestion, 80); },
                                      "the question"));
    Screen tall = session.Capture();

    // 20 rows: the page's rows 21 to 25, frame lines alone, are left out.
    session.Resize(80, 20);
    ASSERT_TRUE(session.WaitForScreen(
        [&](const Screen& s) {
            for (int row = 1; row <= 20; ++row) {
                if (s.Rows() != 20 || s.Text(row) != tall.Text(row)) {
                    return false;
                }
            }
            return true;
        },
        "the box's first 20 rows"));
    EXPECT_EQ(session.Format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 55 14");

    // 12 rows: the top border and eight rows of frame lines, then the title,
    // the message and the prompt.
    session.Resize(80, 12);
    std::vector<std::string> twelve;
    for (int row : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 15}) {
        twelve.push_back(tall.Text(row));
    }
    ASSERT_TRUE(session.WaitForScreen(
        [&](const Screen& s) {
            for (int row = 1; row <= 12; ++row) {
                if (s.Rows() != 12 || s.Text(row) != twelve[std::size_t(row - 1)]) {
                    return false;
                }
            }
            return true;
        },
        "the box's rows of text on 12 rows"));
    EXPECT_EQ(session.Format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 55 11");

    // Back at 25 rows: the whole box again, its bottom border included.
    session.Resize(80, 25);
    ASSERT_TRUE(session.WaitForScreen(
        [&](const Screen& s) { return s.Rows() == 25 && s.AllText() == tall.AllText(); },
        "the whole box at 25 rows"));
    EXPECT_EQ(session.Format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 55 14");

    session.Resize(80, 24);
    session.SendKeys({"y"});
    ASSERT_TRUE(session.WaitForText("shell 0"));
    Screen done = session.Capture();
    ASSERT_EQ(done.Rows(), 24);
    EXPECT_EQ(done.Text(1), tall.Text(1));
    EXPECT_EQ(done.Text(15), std::string(kVertical) + std::string(24, ' ') +
                                 "Your choice (YN; Enter = Y):  Y" + std::string(23, ' ') +
                                 kVertical)
        << done.AllText();
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG").size(), kConfigSize);
}

} // namespace
