// The keyboard: keys from standard input (a terminal in raw mode, or a pipe)
// or from a test's script, the key buffer, the end of input, and the break key.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "dos/dos.h"
#include "pc/console_internal.h"
#include "pc/key_decoder.h"
#include "pc/pc.h"

namespace pc {
namespace {

// A lone Esc is told from the start of a key's sequence by this much quiet.
constexpr long kEscapeQuietMillis = 50;
constexpr int kIdleMillis = 20;
// Keys held before more input is read. Whatever the input brings, the
// program holds no more than this and one read's worth: the rest waits in
// the pipe or the terminal.
constexpr std::size_t kKeyBufferSize = 64;
constexpr std::size_t kReadSize = 4096;

struct Keyboard {
    bool scripted = true;
    bool scriptedTerminal = true; // a scripted keyboard stands for a terminal
    std::deque<std::uint8_t> keys;
    bool ended = false;    // no more bytes will come
    bool dry = false;      // a script that ran out while the program waited
    bool breakKey = false; // the break key is pending
    KeyDecoder decoder;
    long lastByteMillis = 0; // when the last byte came, on the host's clock
};

Keyboard keyboard;
volatile sig_atomic_t breakSignal = 0;

long MillisSinceLastByte() {
    return internal::MonotonicMillis() - keyboard.lastByteMillis;
}

void Take(DecodedInput& input) {
    for (char c : input.keys) {
        keyboard.keys.push_back(static_cast<std::uint8_t>(c));
    }
    for (const SgrMouseReport& report : input.mouse) {
        internal::QueueMouseReport(report);
    }
    if (input.breakKey) {
        keyboard.breakKey = true;
    }
}

void Decode(std::string_view bytes) {
    DecodedInput input;
    DecodeBytes(keyboard.decoder, bytes, input);
    Take(input);
    keyboard.lastByteMillis = internal::MonotonicMillis();
}

void FlushDecoder() {
    DecodedInput input;
    FlushPending(keyboard.decoder, input);
    Take(input);
}

void EndInput() {
    keyboard.ended = true;
    FlushDecoder();
}

bool InputEnded() {
    return keyboard.ended || (keyboard.scripted && keyboard.dry);
}

} // namespace

// ---- shared with the rest of the console ------------------------------------------

void internal::UseInputFromStdin() {
    keyboard = Keyboard{};
    keyboard.scripted = false;
    breakSignal = 0;
}

void internal::UseScriptedInput() {
    keyboard = Keyboard{};
    breakSignal = 0;
}

void internal::PushScriptedKeys(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\x03') {
            keyboard.breakKey = true; // Ctrl+C is the break key, not a key
        } else {
            keyboard.keys.push_back(static_cast<std::uint8_t>(c));
        }
    }
    keyboard.dry = false;
}

void internal::EndScriptedKeys() {
    keyboard.ended = true;
}

void internal::FeedInput(std::string_view bytes) {
    if (!bytes.empty()) {
        Decode(bytes);
    }
}

void internal::PumpInput(int waitMillis) {
    if (keyboard.scripted || keyboard.ended) {
        return;
    }
    if (InputIsTerminal() && !KeyModeOn()) {
        return; // a terminal is read in raw mode only
    }
    if (keyboard.keys.size() >= kKeyBufferSize) {
        return; // the keys held are read first
    }
    int timeout = waitMillis;
    if (!keyboard.decoder.pending.empty()) {
        long left = kEscapeQuietMillis - MillisSinceLastByte();
        if (left < 0) {
            left = 0;
        }
        timeout = waitMillis < 0 ? static_cast<int>(left)
                                 : static_cast<int>(std::min<long>(waitMillis, left));
    }
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&input, 1, timeout);
    if (ready > 0) {
        if ((input.revents & POLLIN) != 0) {
            char buffer[kReadSize];
            ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got > 0) {
                Decode(std::string_view(buffer, static_cast<std::size_t>(got)));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                EndInput();
            }
        } else if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            EndInput();
        }
    }
    if (!keyboard.decoder.pending.empty() && MillisSinceLastByte() >= kEscapeQuietMillis) {
        FlushDecoder();
    }
}

void internal::SetBreakFromSignal() {
    breakSignal = 1;
}

void internal::PrepareKeyRead() {
    BeginKeyMode();
    ShowWaitingRow();
    ShowScreen();
}

void internal::DropTypedAhead() {
    keyboard.keys.clear();
    keyboard.decoder = KeyDecoder{};
    DropMouseReports();
}

void internal::SetScriptedInputIsTerminal(bool terminal) {
    keyboard.scriptedTerminal = terminal;
}

void internal::HonourPendingBreak() {
    if (breakSignal != 0) {
        breakSignal = 0;
        keyboard.breakKey = true;
    }
    if (keyboard.breakKey) {
        HonourBreak();
    }
}

// ---- keyboard ------------------------------------------------------------------------

bool KeyPressed() {
    internal::PrepareKeyRead();
    internal::PumpInput(0);
    internal::HonourPendingBreak();
    return !keyboard.keys.empty();
}

std::uint8_t ReadKey() {
    internal::PrepareKeyRead();
    internal::PumpInput(0);
    for (;;) {
        internal::HonourPendingBreak();
        if (!keyboard.keys.empty()) {
            std::uint8_t key = keyboard.keys.front();
            keyboard.keys.pop_front();
            return key;
        }
        if (InputEnded() || keyboard.scripted) {
            return 13; // nothing more will come: Enter, so that a notice goes on
        }
        internal::ShowScreen(); // a signal that woke the wait may ask for the screen again
        internal::PumpInput(-1);
    }
}

bool KeyboardEnded() {
    internal::PumpInput(0);
    return InputEnded() && keyboard.keys.empty();
}

bool KeyboardIsTerminal() {
    return keyboard.scripted ? keyboard.scriptedTerminal : internal::InputIsTerminal();
}

void EndKeyReading() {
    internal::EndKeyMode();
}

void Idle() {
    internal::PrepareKeyRead();
    if (keyboard.scripted) {
        // Nothing is pushed while the program waits.
        if (keyboard.keys.empty() && !internal::MouseReportsQueued()) {
            keyboard.dry = true;
        }
        return;
    }
    if (keyboard.ended) {
        internal::SleepMillis(kIdleMillis);
        return;
    }
    internal::PumpInput(kIdleMillis);
}

void WaitForTurn() {
    internal::BeginQuietMode();
    internal::ShowWaitingRow();
    internal::ShowScreen();
    internal::HonourPendingBreak();
    internal::SleepMillis(kIdleMillis);
    internal::HonourPendingBreak();
}

void HonourBreak() {
    internal::EndKeyMode(); // the terminal back, what was typed ahead dropped
    keyboard.breakKey = false;
    breakSignal = 0;
    internal::DropTypedAhead();
    internal::PutText("^C\r\n");
    internal::ShowScreen();
    dos::EndProgram(255);
}

} // namespace pc
