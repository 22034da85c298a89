// Writing every byte of a buffer to a descriptor: all of it arrives, also
// through a pipe that another program has made non-blocking and that its
// reader empties slowly; a failure answers its errno.
#include "dos/write_all.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Chosen: a full non-blocking pipe (standard output shared with a program
// that set O_NONBLOCK) is waited for, not taken as a failed write: the
// sysop's listing went out only as far as the pipe's buffer before.
TEST(WriteAll, WaitsWhileANonBlockingPipeIsFull) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    std::string bytes(1 << 20, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 4099) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }

    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int failure = dos::WriteAll(ends[1], bytes.data(), bytes.size()).hostErrno;
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);

    EXPECT_EQ(failure, 0);
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes) << "the bytes arrive as they were written";
}

TEST(WriteAll, AnswersTheErrnoOfAWriteThatFails) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]); // no reader: SIGPIPE is ignored by the program, EPIPE here
    ::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(dos::WriteAll(ends[1], "x", 1), EPIPE);
    ::close(ends[1]);
    EXPECT_EQ(dos::WriteAll(ends[1], "x", 1), EBADF);
}

} // namespace
