// The command line read once into the run's request: each option's field,
// in any order before the GIVE's words, and the GIVE's words as given. The
// refusals and their words are tested end to end (options_test).
#include "command/run_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_test.h"

namespace {

RunRequest RequestOf(std::vector<std::string> words) {
    words.insert(words.begin(), "brimfold");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    return ReadRunRequest(static_cast<int>(argv.size()), argv.data());
}

class RunRequestTest : public unit_test::ProgramTest {};

TEST_F(RunRequestTest, AGiveKeepsItsWordsAsTheHostGaveThem) {
    RunRequest give = RequestOf({"caf\xC3\xA9.zip", "5", "\xE2\x82\xAC", "EXTRA", "*.ZIP"});
    EXPECT_EQ(give.mode, RunMode::give);
    EXPECT_FALSE(give.dryRun);
    EXPECT_EQ(give.files, std::vector<std::string>{"caf\xC3\xA9.zip"});
    EXPECT_EQ(give.level, "5");
    EXPECT_EQ(give.area, "\xE2\x82\xAC"); // UTF-8: the area's check needs the host's character
    EXPECT_EQ(give.wordsAfterArea, (std::vector<std::string>{"EXTRA", "*.ZIP"}));
    EXPECT_FALSE(give.today);
    EXPECT_FALSE(give.waitBound);

    EXPECT_TRUE(give.giveWords);

    // Fewer than three words: no file, so the GIVE shows its usage screen.
    EXPECT_FALSE(RequestOf({"NEW.ZIP", "5"}).giveWords);
    EXPECT_FALSE(RequestOf({}).giveWords);
    EXPECT_FALSE(RequestOf({"--dry-run", "--wait", "5"}).giveWords);
}

// --adopt takes LEVEL AREA and then its files, none or many, with the
// GIVE's options in any order before them.
TEST_F(RunRequestTest, AnAdoptionTakesItsLevelAreaAndFiles) {
    struct Case {
        std::vector<std::string> words;
        bool giveWords;
        std::vector<std::string> files;
        bool json;
        bool dryRun;
    };
    const Case cases[] = {
        {{"--adopt", "5", "Y"}, true, {}, false, false},
        {{"--adopt", "5", "Y", "A.ZIP", "up/b.zip"}, true, {"A.ZIP", "up/b.zip"}, false, false},
        {{"--json", "--wait", "3", "--adopt", "E", "Z", "A.ZIP"}, true, {"A.ZIP"}, true, false},
        {{"--adopt", "--json", "5", "Y"}, true, {}, true, false},
        {{"--dry-run", "--today", "2027-01-09", "--adopt", "5", "Y", "A.ZIP"},
         true,
         {"A.ZIP"},
         false,
         true},
        {{"--adopt", "5"}, false, {}, false, false},
        // After "--", a file may begin with a dash, as a GIVE's may.
        {{"--adopt", "--", "5", "Y", "-LATE.ZIP", "A.ZIP"},
         true,
         {"-LATE.ZIP", "A.ZIP"},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        RunRequest adopt = RequestOf(c.words);
        EXPECT_TRUE(adopt.adopt);
        EXPECT_EQ(adopt.mode, RunMode::give);
        EXPECT_EQ(adopt.giveWords, c.giveWords);
        EXPECT_EQ(adopt.files, c.files);
        EXPECT_EQ(adopt.json, c.json);
        EXPECT_EQ(adopt.dryRun, c.dryRun);
        EXPECT_TRUE(adopt.wordsAfterArea.empty());
        if (c.giveWords) {
            EXPECT_EQ(adopt.area, c.words[c.words.size() - c.files.size() - 1]);
        }
    }
}

TEST_F(RunRequestTest, MendedTheOptionsComeInAnyOrderBeforeTheFile) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--dry-run", "--today", "2027-01-09", "--wait", "5", "NEW.ZIP", "5", "Y"},
             {"--today", "2027-01-09", "--dry-run", "--wait", "5", "NEW.ZIP", "5", "Y"},
             {"--wait", "9", "--today", "2027-01-09", "--wait", "5", "--dry-run", "NEW.ZIP", "5",
              "Y"},
         }) {
        RunRequest dryRun = RequestOf(words);
        EXPECT_EQ(dryRun.mode, RunMode::give) << words[0];
        EXPECT_TRUE(dryRun.dryRun);
        ASSERT_TRUE(dryRun.today);
        EXPECT_EQ(dryRun.today->year, 2027);
        EXPECT_EQ(dryRun.today->month, 1);
        EXPECT_EQ(dryRun.today->day, 9);
        EXPECT_EQ(dryRun.waitBound, 5u); // the last one given
        EXPECT_EQ(dryRun.files, std::vector<std::string>{"NEW.ZIP"});
    }
    RunRequest list = RequestOf({"--live", "--wait", "0", "--list", "--json"});
    EXPECT_EQ(list.mode, RunMode::list);
    EXPECT_TRUE(list.json);
    EXPECT_TRUE(list.live);
    EXPECT_EQ(list.waitBound, 0u);
    EXPECT_FALSE(list.today);

    EXPECT_EQ(RequestOf({"--wait", "1", "-h"}).mode, RunMode::help);
    EXPECT_EQ(RequestOf({"--version"}).mode, RunMode::version);
    RunRequest newList = RequestOf({"--new-list", "500"});
    EXPECT_EQ(newList.mode, RunMode::newList);
    EXPECT_EQ(newList.newListSize, 500u);
}

TEST_F(RunRequestTest, MendedAfterTwoDashesEveryWordIsTheGives) {
    RunRequest give = RequestOf({"--dry-run", "--", "-NEW.ZIP", "--list", "Y", "EXTRA"});
    EXPECT_TRUE(give.dryRun);
    EXPECT_EQ(give.files, std::vector<std::string>{"-NEW.ZIP"});
    EXPECT_EQ(give.level, "--list");
    EXPECT_EQ(give.wordsAfterArea, std::vector<std::string>{"EXTRA"});
    EXPECT_FALSE(give.today);
}

// Chosen: a word after the area is ignored, so one that begins with a dash
// is an option that came last, after "--" as well: refused, lest a trailing
// --dry-run make a real GIVE of the run.
TEST_F(RunRequestTest, ChosenAnOptionAfterTheAreaIsRefusedAfterTwoDashesToo) {
    EXPECT_EQ(unit_test::ExitCodeOf([] {
                  RequestOf({"--", "NEW.ZIP", "5", "Y", "--dry-run"});
              }),
              255);
    // An adoption's files after "--" may begin with a dash; one of the
    // program's options among them is still refused, and so is a file that
    // begins with a dash without "--".
    EXPECT_EQ(unit_test::ExitCodeOf([] {
                  RequestOf({"--adopt", "--", "5", "Y", "A.ZIP", "--dry-run"});
              }),
              255);
    EXPECT_EQ(unit_test::ExitCodeOf([] { RequestOf({"--adopt", "5", "Y", "-LATE.ZIP"}); }), 255);
}

} // namespace
