// The screens that README.md shows are the program's own: each marked block
//
//     <!-- screen: NAME -->
//     ```text
//     ...
//     ```
//
// is compared row by row with the screen of the same run in a terminal of
// 80 x 25. scripts/update-screens makes the blocks from the same scenarios;
// they are short, so the script and this test each keep their own copy.
// Rows are compared as plain text, trailing blanks dropped, and the empty
// rows below the last written row are not part of a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/terminal.h"

namespace {

struct ScreenScenario {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> config; // VANTRELL.CFG of these bytes; none: no file
    const char* waitFor;               // the text of a box that waits; empty: the run ends
    const char* answer;                // the key that ends the box
};

void PrintTo(const ScreenScenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

const ScreenScenario kScenarios[] = {
    // A first run in an empty board: the notice waits for a key.
    {"notice", {"NEW.ZIP", "5", "Y"}, std::nullopt, "Press any key to continue", "Enter"},
    // A configuration one byte short of a record: the question waits for its answer.
    {"question",
     {"NEW.ZIP", "5", "Y"},
     std::string(kConfigSize - 1, '\0'),
     "Your choice (YN; Enter = Y):",
     "N"},
    // No parameters: the usage screen, read after the program has ended.
    {"usage", {}, std::nullopt, "", ""},
};

// The blocks of README.md by name, each a list of rows.
std::map<std::string, std::vector<std::string>> ReadmeScreens() {
    std::ifstream file(std::string(BRIMFOLD_SOURCE_DIR) + "/README.md");
    std::map<std::string, std::vector<std::string>> screens;
    const std::string open = "<!-- screen: ";
    const std::string close = " -->";
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(open, 0) != 0 || line.size() < open.size() + close.size() ||
            line.compare(line.size() - close.size(), close.size(), close) != 0) {
            continue;
        }
        std::string name = line.substr(open.size(), line.size() - open.size() - close.size());
        std::vector<std::string>& rows = screens[name];
        if (!std::getline(file, line) || line != "```text") {
            rows = {"(no ```text line after the marker)"};
            continue;
        }
        while (std::getline(file, line) && line != "```") {
            rows.push_back(line);
        }
    }
    return screens;
}

// The screen's rows as a block holds them.
std::vector<std::string> BlockRows(const Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= screen.Rows(); ++row) {
        rows.push_back(screen.Text(row));
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

class ReadmeScreenTest : public ::testing::TestWithParam<ScreenScenario> {};

TEST_P(ReadmeScreenTest, MatchesTheProgram) {
    const ScreenScenario& scenario = GetParam();
    const auto screens = ReadmeScreens();
    auto block = screens.find(scenario.name);
    ASSERT_NE(block, screens.end())
        << "README.md has no block <!-- screen: " << scenario.name << " -->";

    Board board;
    if (scenario.config) {
        board.WriteConfig(*scenario.config);
    }
    std::vector<std::string> command = {board.program};
    command.insert(command.end(), scenario.arguments.begin(), scenario.arguments.end());
    TerminalOptions options;
    options.workingDirectory = board.directory;
    TerminalSession session(command, options);

    std::string waitFor = scenario.waitFor;
    if (waitFor.empty()) {
        ASSERT_TRUE(session.WaitForExit()) << session.Capture().AllText();
    } else {
        ASSERT_TRUE(session.WaitForText(waitFor)) << session.Capture().AllText();
        // The program turns mouse reporting on only while it reads a key,
        // after all its output has been written.
        ASSERT_TRUE(session.WaitForFormat("#{mouse_any_flag}", "1"));
    }
    const std::vector<std::string> actual = BlockRows(session.Capture());
    const std::vector<std::string>& expected = block->second;

    std::ostringstream drift;
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string shown = i < actual.size() ? actual[i] : "(no row)";
        const std::string written = i < expected.size() ? expected[i] : "(no row)";
        if (shown != written) {
            drift << "  row " << i + 1 << ": README.md \"" << written << "\"\n"
                  << "  " << std::string(std::to_string(i + 1).size() + 6, ' ') << "program   \""
                  << shown << "\"\n";
        }
    }
    if (!drift.str().empty()) {
        ADD_FAILURE() << "README.md's screen \"" << scenario.name
                      << "\" is not what the program shows; run scripts/update-screens.\n"
                      << drift.str();
    }

    if (!waitFor.empty()) {
        session.SendKeys({scenario.answer});
        EXPECT_TRUE(session.WaitForExit());
    }
    EXPECT_EQ(session.ExitCode(), 255); // none of these runs gives a file
}

INSTANTIATE_TEST_SUITE_P(Screens, ReadmeScreenTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<ScreenScenario>& run) {
                             return std::string(run.param.name);
                         });

} // namespace
