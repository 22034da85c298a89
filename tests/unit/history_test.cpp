// The run's history: fields that are one word each, the lines gathered and
// appended in one piece on the way out (through the exit steps), a dry run
// that tells nothing, and an append the host takes only in part.
#include "run/history.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>

#include <string>

#include "dos/dos.h"
#include "host/log_file.h"
#include "run/startup.h"
#include "seams/seam.h"
#include "support/program_test.h"
#include "support/scratch_directory.h"

namespace {

// HomeDirectory empty: the history lies in the scratch board.
class History : public unit_test::ProgramTest {
  protected:
    static void EndTheRun() {
        unit_test::ExitCodeOf([] { dos::EndProgram(0); });
    }
};

TEST_F(History, AFieldIsOneWordOfUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"NEW.ZIP", "NEW.ZIP"},
        {"A B", "A%20B"},
        {"50%", "50%25"},
        {std::string("X\0Y", 3), "X%00Y"},
        {"\xFF", "%FF"},
        {"R\x82SUM\x1B", "R\xC3\xA9SUM\xE2\x86\x90"}, // CP437 as UTF-8, control bytes as glyphs
        {"", "%"},
    };
    for (const auto& [cp437, field] : cases) {
        EXPECT_EQ(HistoryField(cp437), field);
    }
}

TEST_F(History, LinesAreGatheredAndAppendedTogetherOnTheWayOut) {
    WriteHostFile("BRIMFOLD.LOG", "an old line\n");
    NoteDirectoryMade("\\BBS\\FILES");
    NoteListMade("VANTRELL.SOF", 5);
    EXPECT_EQ(ReadHostFile("BRIMFOLD.LOG"), "an old line\n"); // nothing before the end
    EndTheRun();
    const std::string text = ReadHostFile("BRIMFOLD.LOG");
    // The time of the run's first change, ISO 8601 with the offset, on each line.
    ASSERT_GT(text.size(), 12u + 25u) << text;
    const std::string time = text.substr(12, 25);
    for (std::size_t i = 0; i < time.size(); ++i) {
        const char form = "0000-00-00T00:00:00+00:00"[i];
        EXPECT_TRUE(form == '0'   ? std::isdigit(static_cast<unsigned char>(time[i])) != 0
                    : form == '+' ? time[i] == '+' || time[i] == '-'
                                  : time[i] == form)
            << time;
    }
    EXPECT_EQ(text, "an old line\n" + time + " made directory \\BBS\\FILES\n" + time +
                        " made list VANTRELL.SOF records 5\n");

    // Once written, the lines are not written again by a later way out.
    EndTheRun();
    EXPECT_EQ(ReadHostFile("BRIMFOLD.LOG"), text);
}

TEST_F(History, ADryRunTellsNothing) {
    KeepHistory(false); // as a dry run starts
    NoteConfigurationRecreated("VANTRELL.CFG");
    EndTheRun();
    EXPECT_FALSE(HostEntryExists("BRIMFOLD.LOG"));
}

TEST_F(History, AnAppendTheHostTakesOnlyInPartIsTakenBack) {
    // Under a file size limit the write stops at the limit: the part
    // written is cut off again, so the history never ends in half a line.
    const std::string old(4000, 'x');
    WriteHostFile("BRIMFOLD.LOG", old);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = 4096;
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const dos::IoResult result = host::AppendToLog("BRIMFOLD.LOG", std::string(200, 'y'), "");
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, dos::kDiskFull);
    EXPECT_EQ(ReadHostFile("BRIMFOLD.LOG"), old);
}

} // namespace
