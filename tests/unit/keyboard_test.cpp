// What a terminal or a pipe sends, turned into the PC's key bytes: 0 and the
// scan code for an extended key, CP437 for a character.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "pc/console_internal.h"
#include "pc/key_decoder.h"
#include "pc/pc.h"
#include "seams/seam.h"

namespace {

std::string Extended(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}

// The keys of bytes that arrive together, a lone Esc settled by the quiet after them.
std::string Keys(std::string_view bytes) {
    pc::KeyDecoder decoder;
    pc::DecodedInput out;
    pc::DecodeBytes(decoder, bytes, out);
    pc::FlushPending(decoder, out);
    return out.keys;
}

struct KeyCase {
    const char* name;
    std::string bytes;
    std::string keys;
};

TEST(KeyDecoder, TurnsTerminalSequencesIntoPcKeys) {
    const KeyCase cases[] = {
        {"Up", "\x1b[A", Extended(72)},
        {"Down", "\x1b[B", Extended(80)},
        {"Right", "\x1b[C", Extended(77)},
        {"Left", "\x1b[D", Extended(75)},
        {"Up, application mode", "\x1bOA", Extended(72)},
        {"Home", "\x1b[H", Extended(71)},
        {"End", "\x1b[F", Extended(79)},
        {"Home, VT", "\x1b[1~", Extended(71)},
        {"End, VT", "\x1b[4~", Extended(79)},
        {"Home, rxvt", "\x1b[7~", Extended(71)},
        {"Ins", "\x1b[2~", Extended(82)},
        {"Del", "\x1b[3~", Extended(83)},
        {"PgUp", "\x1b[5~", Extended(73)},
        {"PgDn", "\x1b[6~", Extended(81)},
        {"F1", "\x1bOP", Extended(59)},
        {"F4", "\x1bOS", Extended(62)},
        {"F1, VT", "\x1b[11~", Extended(59)},
        {"F5", "\x1b[15~", Extended(63)},
        {"F6", "\x1b[17~", Extended(64)},
        {"F10", "\x1b[21~", Extended(68)},
        {"F11", "\x1b[23~", Extended(133)},
        {"F12", "\x1b[24~", Extended(134)},
        {"F1, Linux console", "\x1b[[A", Extended(59)},
        {"Ctrl+PgUp", "\x1b[5;5~", Extended(132)},
        {"Ctrl+Right", "\x1b[1;5C", Extended(116)},
        {"Alt+Up", "\x1b[1;3A", Extended(152)},
        {"Shift+F1", "\x1b[1;2P", Extended(84)},
        {"Ctrl+F12", "\x1b[24;5~", Extended(138)},
        {"Shift+Tab", "\x1b[Z", Extended(15)},
        {"Alt+A",
         "\x1b"
         "a",
         Extended(30)},
        {"Alt+Shift+Z", "\x1bZ", Extended(44)},
        {"Alt+1",
         "\x1b"
         "1",
         Extended(120)},
        {"Alt+0",
         "\x1b"
         "0",
         Extended(129)},
        {"Alt+O, after a quiet", "\x1bO", Extended(24)},
        {"Ctrl+@", std::string(1, '\0'), Extended(3)},
        {"Enter, terminal", "\r", "\r"},
        {"Enter, pipe", "\n", "\r"},
        {"CR LF is one Enter", "\r\n", "\r"},
        {"two line feeds", "\n\n", "\r\r"},
        {"Backspace", "\x7f", "\b"},
        {"Ctrl+H", "\b", "\b"},
        {"lone Esc", "\x1b", "\x1b"},
        {"Esc Esc", "\x1b\x1b", "\x1b\x1b"},
        {"Esc then a sign", "\x1b!", "\x1b!"},
        {"text", "yN 5", "yN 5"},
        {"UTF-8 into CP437", "é½░", "\x82\xAB\xB0"},
        {"no CP437 character: dropped", "a€b", "ab"},
        {"broken UTF-8: dropped",
         "a\xff"
         "b",
         "ab"},
        {"cursor report: no key", "\x1b[12;1R", ""},
        {"unknown sequence: dropped",
         "\x1b[?1;2c"
         "x",
         "x"},
        {"focus report: dropped", "\x1b[I", ""},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(Keys(c.bytes), c.keys) << c.name;
    }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceThatCameInParts) {
    pc::KeyDecoder decoder;
    pc::DecodedInput out;
    for (char c : std::string("\x1b[5;5~\xc3\xa9\r")) {
        pc::DecodeBytes(decoder, std::string_view(&c, 1), out);
    }
    EXPECT_EQ(out.keys, Extended(132) + "\x82\r");
    pc::DecodeBytes(decoder, "\n", out); // the LF of a CR LF split between reads
    EXPECT_EQ(out.keys, Extended(132) + "\x82\r");

    pc::DecodeBytes(decoder, "\x1b", out);
    EXPECT_EQ(decoder.pending, "\x1b"); // could be the start of a key's sequence
    pc::FlushPending(decoder, out);
    EXPECT_EQ(out.keys.back(), '\x1b');
    EXPECT_TRUE(decoder.pending.empty());
}

TEST(KeyDecoder, CtrlCIsTheBreakKeyAndNoKey) {
    pc::KeyDecoder decoder;
    pc::DecodedInput out;
    pc::DecodeBytes(decoder,
                    "a\x03"
                    "b",
                    out);
    EXPECT_TRUE(out.breakKey);
    EXPECT_EQ(out.keys, "ab");
}

TEST(KeyDecoder, MouseReportsGoApartFromTheKeys) {
    pc::KeyDecoder decoder;
    pc::DecodedInput out;
    pc::DecodeBytes(decoder, "\x1b[<0;41;13Mx\x1b[<0;41;13m\x1b[<35;1;2M", out);
    EXPECT_EQ(out.keys, "x");
    ASSERT_EQ(out.mouse.size(), 3u);
    EXPECT_EQ(out.mouse[0].code, 0);
    EXPECT_EQ(out.mouse[0].column, 41);
    EXPECT_EQ(out.mouse[0].row, 13);
    EXPECT_FALSE(out.mouse[0].release);
    EXPECT_TRUE(out.mouse[1].release);
    EXPECT_EQ(out.mouse[2].code, 35);
    EXPECT_EQ(out.mouse[2].row, 2);
}

// Only a report of exactly three fields of digits is a report; anything else
// is dropped whole, and none of its bytes become keys.
TEST(KeyDecoder, ChosenDropsMalformedMouseReportsWhole) {
    const char* malformed[] = {
        "\x1b[<-0;40;13M", // a sign
        "\x1b[<0;-5;13M",     "\x1b[<0;40;1-3M",
        "\x1b[<0;40;13;1M", // an extra field
        "\x1b[<0;40M",      // a missing field
        "\x1b[<0;40;M",
        "\x1b[<;40;13M", // an empty field
        "\x1b[<0;;13m",
        "\x1b[<0;0;13M",      // columns and rows count from 1
        "\x1b[<256;40;13M",   // no such button code
        "\x1b[<0;123456;13M", // more digits than any screen
        "\x1b[<0;4 0;13M",
        "\x1b[<0;40;13X", // another final byte
    };
    for (const char* bytes : malformed) {
        pc::KeyDecoder decoder;
        pc::DecodedInput out;
        pc::DecodeBytes(decoder, std::string(bytes) + "k", out);
        EXPECT_TRUE(out.mouse.empty()) << bytes + 1;
        EXPECT_EQ(out.keys, "k") << bytes + 1;
    }
    pc::KeyDecoder decoder;
    pc::DecodedInput out;
    pc::DecodeBytes(decoder, "\x1b[<0;40;13M\x1b[<66;9999;1m", out);
    ASSERT_EQ(out.mouse.size(), 2u);
    EXPECT_EQ(out.mouse[1].code, 66);
    EXPECT_EQ(out.mouse[1].column, 9999);
}

// Standard input replaced by a pipe for the length of a test.
class PipedInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::UseScriptedConsole(25);
        ASSERT_EQ(::pipe(ends), 0);
        savedStdin = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        pc::internal::UseInputFromStdin();
    }
    void TearDown() override {
        if (ends[1] >= 0) {
            ::close(ends[1]);
        }
        ::dup2(savedStdin, STDIN_FILENO);
        ::close(savedStdin);
        seam::UseScriptedConsole(25);
    }
    void Send(std::string_view bytes) {
        ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void EndInput() {
        ::close(ends[1]);
        ends[1] = -1;
    }
    static void Pause(long millis) {
        struct timespec pause = {0, millis * 1000000L};
        ::nanosleep(&pause, nullptr);
    }

    int ends[2] = {-1, -1};
    int savedStdin = -1;
};

TEST_F(PipedInputTest, ChosenLineFeedIsEnterAndTheEndOfInputAnswersEnter) {
    Send("y\n");
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 'y');
    EXPECT_EQ(pc::ReadKey(), 13);
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_FALSE(pc::KeyboardEnded());
    EndInput();
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_TRUE(pc::KeyboardEnded());
    EXPECT_EQ(pc::ReadKey(), 13); // at once, nothing waits for input that can not come
}

TEST_F(PipedInputTest, ALoneEscIsTheEscKeyAfterAShortQuiet) {
    Send("\x1b");
    EXPECT_FALSE(pc::KeyPressed());
    Pause(70);
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 27);

    Send("\x1b[");
    EXPECT_FALSE(pc::KeyPressed());
    Send("A");
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 0);
    EXPECT_EQ(pc::ReadKey(), 72);
}

// However much input waits, the keyboard holds a bounded number of keys and
// leaves the rest where it is.
TEST_F(PipedInputTest, EndlessInputIsReadOnlyAsFarAsTheKeysAreUsed) {
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::string lots(65536, 'x');
    std::size_t sent = 0;
    for (ssize_t put; (put = ::write(ends[1], lots.data(), lots.size())) > 0;) {
        sent += static_cast<std::size_t>(put);
    }
    ASSERT_GT(sent, 8192u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(pc::KeyPressed());
        ASSERT_EQ(pc::ReadKey(), 'x');
    }
    int unread = 0;
    ASSERT_EQ(::ioctl(STDIN_FILENO, FIONREAD, &unread), 0);
    EXPECT_GE(static_cast<std::size_t>(unread), sent - 1000 - 64 - 4096);
}

TEST_F(PipedInputTest, IdleWaitsALittleForInput) {
    pc::Idle(); // returns after a short wait with nothing there
    Send("k");
    pc::Idle();
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 'k');
}

} // namespace
