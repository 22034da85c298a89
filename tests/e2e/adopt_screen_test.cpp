// An adoption of more files than the terminal has rows, at a real terminal
// of 80x24 and 80x25: every line of it reaches the pane or its scroll-back,
// whole and in its order, and the shell's next line starts on a row of its
// own at the first column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/board_lists.h"
#include "harness/terminal.h"

namespace {

constexpr int kFiles = 40;

TEST(AdoptScreen, ChosenEveryLineOfALongAdoptionReachesTheScrollBackAndThePromptIsClean) {
    for (const int rows : {24, 25}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        Board board;
        board.WriteConfig(ConfigBytes());
        PutList(board, std::vector<ListEntry>(kFiles));
        board.MakeDirectory("FILES");
        std::vector<std::string> expected = {"Checking the list..."};
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "F" + std::to_string(100 + i) + ".ZIP";
            board.WriteFile("FILES/" + name, name);
            expected.push_back(name + " placed in slot " + std::to_string(i + 1) +
                               ", a free slot.");
        }
        expected.push_back(std::to_string(kFiles) + " files: " + std::to_string(kFiles) +
                           " placed.");
        expected.push_back("shell 0");

        TerminalSession session({"sh", "-c", "./brimfold --adopt 5 Y; printf 'shell %s' $?"},
                                In(board, rows));
        ASSERT_TRUE(session.WaitForExit());
        const Screen screen = session.Capture(true);
        std::vector<std::string> lines;
        for (int row = 1; row <= screen.Rows(); ++row) {
            std::string text = screen.Text(row);
            text.erase(text.find_last_not_of(' ') + 1);
            if (!text.empty()) {
                lines.push_back(text);
            }
        }
        EXPECT_EQ(lines, expected) << screen.AllText();
    }
}

} // namespace
