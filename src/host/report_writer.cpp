// Reports straight to standard output: gathered, written in large pieces,
// in colours on a terminal and as plain UTF-8 elsewhere.
#include "host/report_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/write_all.h"
#include "pc/signals.h"
#include "pc/terminal_render.h"

namespace report {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;
constexpr std::uint8_t kPlainAttribute = 0x07;
constexpr char kColoursOff[] = "\x1b[0m";

struct Writer {
    bool started = false;
    int descriptor = STDOUT_FILENO; // standard output, or where it was kept
    bool terminal = false;
    bool monochrome = false;
    bool failed = false;                  // a write failed: nothing more is written
    int shownAttribute = kPlainAttribute; // the colours in effect on the terminal
    std::string out;
    std::array<std::string, 256> glyphs; // the UTF-8 of each CP437 byte's glyph
};

Writer writer;

// SIGINT and the end signals (dos::kEndSignals) while a report goes to a
// terminal: its colours back to its own, then the signal taken as it would
// have been; once the run has begun to change the board (--new-list), held
// until the change is told (dos::BeginBoardChange).
extern "C" void OnReportEndSignal(int signalNumber) {
    if (dos::EndSignalsHeld()) {
        dos::KeepEndSignal(signalNumber);
        return;
    }
    (void)!::write(STDOUT_FILENO, kColoursOff, sizeof kColoursOff - 1);
    dos::TakeSignalAsDefault(signalNumber);
}

void InstallSignalHandlers() {
    dos::HandleSignal(SIGINT, OnReportEndSignal, SA_RESTART);
    for (int signalNumber : dos::kEndSignals) {
        dos::HandleSignal(signalNumber, OnReportEndSignal, SA_RESTART);
    }
}

void ShowAttribute(std::uint8_t attribute) {
    if (writer.terminal && attribute != writer.shownAttribute) {
        writer.out += pc::render::Sgr(attribute, writer.monochrome);
        writer.shownAttribute = attribute;
    }
}

void FlushWhenFull() {
    if (writer.out.size() >= kFlushAt) {
        Flush();
    }
}

bool IsControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

} // namespace

void Start() {
    if (writer.started) {
        return;
    }
    writer.started = true;
    pc::render::TerminalSettings settings = pc::render::SettingsFromEnvironment();
    writer.terminal = settings.escapes && ::isatty(writer.descriptor) == 1;
    writer.monochrome = settings.colourless;
    for (std::size_t byte = 0; byte < writer.glyphs.size(); ++byte) {
        dos::AppendUtf8(writer.glyphs[byte], dos::Cp437Glyph(static_cast<std::uint8_t>(byte)));
    }
    writer.out.reserve(kFlushAt + 1024);
    if (writer.terminal) {
        InstallSignalHandlers();
    }
    dos::AddExitStep(Flush);
}

void StartJsonStream() {
    if (writer.started) {
        return;
    }
    const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (kept < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        dos::RunTimeError(dos::IoResultOfErrno(errno, "standard output"));
    }
    writer.descriptor = kept;
    Start();
    writer.terminal = false;
}

void Write(std::string_view cp437, std::uint8_t attribute) {
    ShowAttribute(attribute);
    std::size_t start = 0;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        auto byte = static_cast<std::uint8_t>(cp437[i]);
        // The glyph of a printable ASCII byte is itself; runs of them go as
        // they stand.
        if (byte < 0x20 || byte >= 0x7F) {
            writer.out.append(cp437.substr(start, i - start));
            writer.out += writer.glyphs[byte];
            start = i + 1;
        }
    }
    writer.out.append(cp437.substr(start));
    FlushWhenFull();
}

void WriteHostText(std::string_view utf8, std::uint8_t attribute) {
    ShowAttribute(attribute);
    std::size_t position = 0;
    while (position < utf8.size()) {
        char32_t codePoint = 0;
        std::size_t used = dos::DecodeUtf8(utf8, position, codePoint);
        if (used == 0) { // cut off at the end
            used = utf8.size() - position;
        }
        if (IsControl(codePoint)) {
            writer.out += '?';
        } else {
            dos::AppendUtf8(writer.out, codePoint);
        }
        position += used;
    }
    FlushWhenFull();
}

void EndLine() {
    ShowAttribute(kPlainAttribute);
    writer.out += '\n';
    FlushWhenFull();
}

void WriteRawLine(std::string_view utf8) {
    ShowAttribute(kPlainAttribute);
    writer.out += utf8;
    writer.out += '\n';
    FlushWhenFull();
}

void Flush() {
    if (writer.out.empty() || writer.failed) {
        writer.out.clear();
        return;
    }
    dos::HostError failure = dos::WriteAll(writer.descriptor, writer.out.data(), writer.out.size());
    writer.out.clear();
    if (failure) {
        writer.failed = true; // what follows is dropped
        dos::StandardOutputFailed(failure.hostErrno);
    }
}

void WriteErrorLine(std::string_view cp437) {
    dos::WriteStandardErrorLine(cp437);
}

} // namespace report
