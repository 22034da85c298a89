// The board's program seen from outside while it runs, through /proc: the
// process, what it has read, what waits unread in its terminal's input, and
// where it waits. A screen test asks it for the program's own signal before
// a negative assertion, instead of sleeping for a while: once the program
// has read all that was typed and waits for input again, what it has not
// done with that input it never does.
//
//     ProgramProcess program(board);
//     const long before = program.BytesRead();
//     session.SendKeys({"x"});
//     ASSERT_TRUE(program.WaitUntilIdle(before));
//     EXPECT_FALSE(session.HasExited());
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <optional>

struct Board;

class ProgramProcess {
  public:
    // The process of the board's copy of the program (whatever started it:
    // a shell, a wrapper, a pipeline), waited for while it starts; a failure
    // of the test when none comes.
    explicit ProgramProcess(const Board& board);
    pid_t Pid() const { return pid_; }

    // What it has read so far, of every file (its input among them).
    long BytesRead() const;
    // The bytes typed to its terminal that it has not read yet; -1 when
    // that cannot be told.
    int UnreadInput() const;

    // Until it has read more than bytesBefore (-1: nothing needs to be
    // read), nothing typed waits unread, and it waits for input again: in
    // a wait for input without a time limit, or gone round its polling wait
    // for input four times since it last read (a lone Esc is told from a
    // key's sequence by 50 ms of quiet, three such rounds at most).
    static constexpr int kWaitMillis = 60000;
    ::testing::AssertionResult WaitUntilIdle(long bytesBefore = -1,
                                             int timeoutMillis = kWaitMillis);
    // Until at least count bytes wait unread in its terminal's input.
    ::testing::AssertionResult WaitForUnread(int count, int timeoutMillis = kWaitMillis);

    // Holds it (SIGSTOP) in the next pause of its own (a sleep: a beep, the
    // pause after a click or an echoed choice) that comes after it has read
    // more than bytesBefore. True when it is held inside such a pause; false,
    // and it runs on, when it went back to waiting for input first or was
    // caught outside the pause.
    bool HoldInItsNextPause(long bytesBefore, int timeoutMillis = kWaitMillis);
    // Lets a held program go on (SIGCONT).
    void LetGo();

  private:
    pid_t pid_ = 0;
};
