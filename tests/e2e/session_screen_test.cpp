// The screen tests' terminal itself: a session leaves nothing behind, neither
// the tmux server's socket nor its files, so that runs of the tests do not
// fill /tmp.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "harness/terminal.h"

namespace {

bool Exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

TEST(ScreenSession, LeavesNoSocketOrFileBehind) {
    std::string socket;
    std::string directory;
    {
        TerminalSession session({"sh", "-c", "echo ready"});
        ASSERT_TRUE(session.WaitForText("ready"));
        ASSERT_TRUE(session.WaitForExit());
        socket = session.socket;
        directory = session.directory;
        struct stat status;
        ASSERT_EQ(::lstat(socket.c_str(), &status), 0);
        EXPECT_TRUE(S_ISSOCK(status.st_mode));
    }
    EXPECT_FALSE(Exists(socket));
    EXPECT_FALSE(Exists(directory));
}

} // namespace
