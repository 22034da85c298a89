// The screen as plain text, when standard output is a pipe or a file: what a
// log or a person reading through `| tee` sees, one line of text for each
// line the program writes, and a prompt before its answer is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/terminal.h"

namespace {

// On a first run the outcome line follows the notice's prompt on its row and
// goes on past column 80 on the screen; in the log it is one line.
TEST(PlainText, ChosenALineTheCursorsWrapCarriesOnStaysOneLine) {
    Board board;
    board.MakeFileList(3);
    RunResult run = board.Run({"NEW.ZIP", "5", "Y"});
    EXPECT_EQ(run.exitCode, 255);
    const std::string line = std::string(26, ' ') + "Press any key to continue  " + HomeOf(board) +
                             "FILES\\NEW.ZIP was not found.";
    ASSERT_GT(line.size(), 80u);
    EXPECT_EQ(run.lines.back(), line) << run.output;
    EXPECT_EQ(run.output.find("\x1b"), std::string::npos);
}

// Read through a pipe, the question's prompt is there before the key: the run
// never looks hung. The answer then ends the row.
TEST(PlainText, ChosenAPromptIsWrittenBeforeTheKeyIsRead) {
    Board board;
    board.WriteConfig(std::string(1878, '\x01'));
    TerminalOptions options;
    options.workingDirectory = board.directory;
    TerminalSession session({"sh", "-c", "./brimfold NEW.ZIP 5 Y | tee log.txt"}, options);
    ASSERT_TRUE(session.WaitForText("Your choice (YN; Enter = Y):")) << session.Capture().AllText();
    const std::string waiting = board.ReadFile("log.txt"); // the row so far, no line end
    EXPECT_EQ(waiting.substr(waiting.rfind('\n') + 1),
              std::string(25, ' ') + "Your choice (YN; Enter = Y):");
    session.SendKeys({"n"});
    ASSERT_TRUE(session.WaitForExit());
    const std::string log = board.ReadFile("log.txt");
    EXPECT_NE(log.find(std::string(25, ' ') + "Your choice (YN; Enter = Y):  N\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Program cancelled"), std::string::npos) << log;
    EXPECT_EQ(board.ReadFile("VANTRELL.CFG"), std::string(1878, '\x01'));
}

} // namespace
