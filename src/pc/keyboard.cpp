// The keyboard: keys from standard input (a terminal in raw mode, or a pipe)
// or from another source of key bytes (a test's script), the key buffer, the
// end of input, and the break key; and the mouse reports that come with the
// keys (the terminal's SGR reports, or another source's: a test's script),
// which the mouse driver (mouse.cpp) reads.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "pc/clock.h"
#include "pc/console_internal.h"
#include "pc/key_decoder.h"
#include "pc/mouse_driver.h"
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
// Mouse reports kept while nobody asks; the oldest go first.
constexpr std::size_t kMostQueued = 256;

// The host's keys: standard input, a terminal in raw mode or a pipe,
// decoded into PC key bytes and mouse reports.
class StandardInput final : public internal::KeySource {
  public:
    KeyDecoder decoder;
    long lastByteMillis = 0; // when the last byte came, on the host's clock

    bool Read(int waitMillis, DecodedInput& input) override {
        if (internal::InputIsTerminal() && !internal::KeyModeOn()) {
            return true; // a terminal is read in raw mode only
        }
        int timeout = waitMillis;
        if (!decoder.pending.empty()) {
            long left = kEscapeQuietMillis - MillisSinceLastByte();
            if (left < 0) {
                left = 0;
            }
            timeout = waitMillis < 0 ? static_cast<int>(left)
                                     : static_cast<int>(std::min<long>(waitMillis, left));
        }
        struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
        int got = ::poll(&ready, 1, timeout);
        if (got > 0) {
            if ((ready.revents & POLLIN) != 0) {
                char buffer[kReadSize];
                ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (read > 0) {
                    Decode(std::string_view(buffer, static_cast<std::size_t>(read)), input);
                } else if (read == 0 || (errno != EAGAIN && errno != EINTR)) {
                    FlushPending(decoder, input);
                    return false;
                }
            } else if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                FlushPending(decoder, input);
                return false;
            }
        }
        if (!decoder.pending.empty() && MillisSinceLastByte() >= kEscapeQuietMillis) {
            FlushPending(decoder, input);
        }
        return true;
    }

    void Decode(std::string_view bytes, DecodedInput& input) {
        DecodeBytes(decoder, bytes, input);
        lastByteMillis = internal::MonotonicMillis();
    }

    void Drop() override { decoder = KeyDecoder{}; }
    bool IsTerminal() const override { return internal::InputIsTerminal(); }
    bool Waits() const override { return true; }
    bool Ended() const override { return false; }
    void RunDry() override {}
    bool TakeBreak() override { return false; }

  private:
    long MillisSinceLastByte() const { return internal::MonotonicMillis() - lastByteMillis; }
};

// Before the console starts no key comes, and none is waited for.
class NoKeys final : public internal::KeySource {
  public:
    bool Read(int, DecodedInput&) override { return true; }
    void Drop() override {}
    bool IsTerminal() const override { return true; }
    bool Waits() const override { return false; }
    bool Ended() const override { return false; }
    void RunDry() override {}
    bool TakeBreak() override { return false; }
};

// The host's reports: what the terminal's SGR reports tell, read with the keys.
class TerminalReports final : public internal::MouseReports {
  public:
    std::deque<SgrMouseReport> reports;

    void Query(MouseDriver& driver) override {
        internal::PrepareKeyRead();
        internal::PumpInput(0);
        TakeReports(driver);
    }

    // Chosen: what the terminal reported before the pointer was placed
    // is over, as a PC's mouse moves and clicks are over once read:
    // the pointer stands where it was put, and a button counts as down
    // only once a report shows it so. A press whose release never
    // came holds no button for good.
    void Place(MouseDriver& driver) override {
        internal::PumpInput(0);
        reports.clear();
        driver.buttons = 0;
    }

    void Queue(const SgrMouseReport& report) override {
        if (reports.size() >= kMostQueued) {
            reports.pop_front();
        }
        // The terminal's row is the page row it shows.
        SgrMouseReport onPage = report;
        onPage.row = internal::PageRowOfTerminalRow(report.row);
        reports.push_back(onPage);
    }

    bool Queued() const override { return !reports.empty(); }
    void Drop() override { reports.clear(); }

  private:
    // Takes the reports that have come, up to and with the first that changes
    // the buttons, so that no click is lost between two queries.
    void TakeReports(MouseDriver& driver) {
        while (!reports.empty()) {
            SgrMouseReport report = reports.front();
            reports.pop_front();
            if (ApplyMouseReport(driver, report)) {
                return;
            }
        }
    }
};

StandardInput standardInput;
NoKeys noKeys;
TerminalReports terminalReports;

struct Keyboard {
    internal::KeySource* source = &noKeys;
    std::deque<std::uint8_t> keys;
    bool ended = false;    // no more bytes will come
    bool breakKey = false; // the break key is pending
};

Keyboard keyboard;
// What the mouse driver reads; a key source of its own does not change it.
internal::MouseReports* mouseReports = &terminalReports;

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

bool InputEnded() {
    return keyboard.ended || keyboard.source->Ended();
}

} // namespace

// ---- shared with the rest of the console ------------------------------------------

void internal::UseKeySource(KeySource& source) {
    standardInput = StandardInput{};
    keyboard = Keyboard{};
    keyboard.source = &source;
    TakeBreakFromSignal(); // one that came before is forgotten
}

void internal::UseInputFromStdin() {
    UseKeySource(standardInput);
}

bool internal::KeysChosen() {
    return keyboard.source != &noKeys;
}

void internal::PumpInput(int waitMillis) {
    if (keyboard.ended) {
        return;
    }
    if (keyboard.keys.size() >= kKeyBufferSize) {
        return; // the keys held are read first
    }
    DecodedInput input;
    bool more = keyboard.source->Read(waitMillis, input);
    Take(input);
    if (!more) {
        keyboard.ended = true;
    }
}

void internal::PrepareKeyRead() {
    BeginKeyMode();
    ShowWaitingRow();
    ShowScreen();
}

void internal::DropTypedAhead() {
    keyboard.keys.clear();
    keyboard.source->Drop();
    DropMouseReports();
}

void internal::HandTerminalBack() {
    if (EndKeyMode()) {
        DropTypedAhead();
    }
}

void internal::HonourPendingBreak() {
    if (TakeBreakFromSignal()) {
        // Mended: a Ctrl+C that came just before the run's first change is
        // held as one that came just after it: a change once begun is
        // finished and told, and its success never reported as 255.
        if (dos::EndSignalsHeld()) {
            dos::KeepEndSignal(SIGINT);
        } else {
            keyboard.breakKey = true;
        }
    }
    if (keyboard.source->TakeBreak()) {
        keyboard.breakKey = true;
    }
    if (keyboard.breakKey) {
        HonourBreak();
    }
}

internal::MouseReports& internal::HostMouseReports() {
    return terminalReports;
}

void internal::UseMouseReports(MouseReports& reports) {
    terminalReports.reports.clear();
    mouseReports = &reports;
}

internal::MouseReports& internal::MouseReportsInUse() {
    return *mouseReports;
}

void internal::QueueMouseReport(const SgrMouseReport& report) {
    mouseReports->Queue(report);
}

bool internal::MouseReportsQueued() {
    return mouseReports->Queued();
}

void internal::DropMouseReports() {
    mouseReports->Drop();
}

// Chosen: what a box leaves of itself is cleared as after the break key,
// from a line of its own (no "^C" written); the exit steps clear it and
// write the run's history, and EndProgram ends the process by the signal.
void internal::HonourKeptSignal() {
    if (dos::KeptEndSignal() == 0) {
        return;
    }
    EndKeyMode();
    DropTypedAhead();
    if (Output() == OutputKind::terminal && CursorColumn() > 1) {
        PutText("\r\n");
    }
    ShowScreen();
    dos::EndProgram(255);
}

// ---- keyboard ------------------------------------------------------------------------

bool KeyPressed() {
    internal::PrepareKeyRead();
    internal::PumpInput(0);
    internal::HonourKeptSignal();
    internal::HonourPendingBreak();
    return !keyboard.keys.empty();
}

std::uint8_t ReadKey() {
    internal::PrepareKeyRead();
    internal::PumpInput(0);
    for (;;) {
        internal::HonourKeptSignal();
        internal::HonourPendingBreak();
        if (!keyboard.keys.empty()) {
            std::uint8_t key = keyboard.keys.front();
            keyboard.keys.pop_front();
            return key;
        }
        if (InputEnded() || !keyboard.source->Waits()) {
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
    return keyboard.source->IsTerminal();
}

void EndKeyReading() {
    internal::HandTerminalBack();
    internal::HonourKeptSignal();
}

void HonourPendingEnd() {
    internal::HonourKeptSignal();
    internal::HonourPendingBreak();
}

void Idle() {
    internal::PrepareKeyRead();
    internal::HonourKeptSignal();
    if (!keyboard.source->Waits()) {
        // What the source holds is all there is while the program waits.
        internal::PumpInput(0);
        if (keyboard.keys.empty() && !internal::MouseReportsQueued()) {
            keyboard.source->RunDry();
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
    internal::HonourKeptSignal();
    internal::HonourPendingBreak();
    internal::SleepMillis(kIdleMillis);
    internal::HonourKeptSignal();
    internal::HonourPendingBreak();
}

void HonourBreak() {
    internal::EndKeyMode(); // the terminal back, what was typed ahead dropped below
    keyboard.breakKey = false;
    internal::TakeBreakFromSignal();
    internal::DropTypedAhead();
    internal::PutText("^C\r\n");
    internal::ShowScreen();
    dos::EndProgram(255);
}

} // namespace pc
