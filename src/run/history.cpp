// The run's history, BRIMFOLD.LOG: the run's changes gathered as they
// happen and appended in one write on its way out.
#include "run/history.h"

#include <string>

#include "common/file_errors.h"
#include "common/text.h"
#include "dos/cp437.h"
#include "dos/dos.h"
#include "dos/host_line.h"
#include "host/log_file.h"
#include "pc/pc.h"
#include "run/startup.h"

// Collects one line of text per change in a single shared state and hands them all to the host's
// log appender when the run ends. The Note functions build their words, with names passed through
// HistoryField, and go through NoteInHistory, which registers WriteHistory as an exit step.
// KeepHistory has to come before the first change, because lines already gathered are still
// written after it is switched off.
HistoryState historyState;

namespace {

bool ReadsAsPartOfAWord(std::uint8_t byte) {
    return byte != 0x00 && byte != ' ' && byte != '%' && byte != 0xFF;
}

} // namespace

void ResetHistoryState() {
    historyState = HistoryState{};
}

void KeepHistory(bool kept) {
    historyState.kept = kept;
}

CountedString<80> HistoryPath() {
    return CountedString<80>(startupState.homeDirectory + kHistoryName);
}

// Works byte by byte: "A B%" becomes "A%20B%25". An empty name gives a lone "%", which cannot be
// mistaken for an escape because those carry two hex digits.
std::string HistoryField(std::string_view cp437) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string field;
    for (char c : cp437) {
        auto byte = static_cast<std::uint8_t>(c);
        if (ReadsAsPartOfAWord(byte)) {
            dos::AppendUtf8(field, dos::Cp437Glyph(byte));
        } else {
            field += '%';
            field += kHex[byte >> 4];
            field += kHex[byte & 0x0F];
        }
    }
    return field.empty() ? std::string("%") : field;
}

void ExpectHistoryBytes(std::size_t bytes) {
    if (historyState.kept) {
        historyState.lines.reserve(historyState.lines.size() + bytes);
    }
}

void NoteInHistory(std::string_view what) {
    if (!historyState.kept) {
        return;
    }
    // Empty lines mark the first change. Later notes reuse its time, so the prefix has one length
    // throughout, which HistoryLines relies on to cut it off.
    if (historyState.lines.empty()) {
        historyState.time = host::LocalTimeText();
    }
    historyState.lines += historyState.time;
    historyState.lines += ' ';
    historyState.lines += what;
    historyState.lines += '\n';
    if (!historyState.stepInstalled) {
        historyState.stepInstalled = true;
        dos::AddExitStep(WriteHistory);
    }
}

void WriteHistory() {
    if (historyState.lines.empty()) {
        return;
    }
    std::string text;
    // The swap empties the shared lines before the append, so a second call returns at once and
    // nothing is written twice, even after a failed append.
    text.swap(historyState.lines);
    const CountedString<80> path = HistoryPath();
    // Chosen: a new history takes the permission bits and owner of the
    // board's list.
    const std::string model =
        std::string(startupState.homeDirectory.view()) + std::string(kFileListName);
    dos::IoResult result = host::AppendToLog(path.view(), text, model);
    if (result != dos::kOk) {
        // Chosen: the run's outcome stands; only this line tells the failure,
        // short enough for one row of the screen.
        pc::WriteErrorLine(
            dos::HostLine("BRIMFOLD.LOG not written: " + std::string(IoErrorText(result).view()) +
                          "; the outcome stands"));
    }
}

std::vector<std::string> HistoryLines() {
    std::vector<std::string> lines;
    const std::size_t timeLength = historyState.time.size() + 1;
    for (std::size_t at = 0; at < historyState.lines.size();) {
        const std::size_t end = historyState.lines.find('\n', at);
        // With a 25-character time, timeLength is 26: the text starts at + 26 and stops before the
        // line end. Text passed to NoteInHistory must therefore hold no line feed of its own.
        lines.push_back(historyState.lines.substr(at + timeLength, end - at - timeLength));
        at = end + 1;
    }
    return lines;
}

void NoteConfigurationRecreated(const CountedString<80>& path) {
    NoteInHistory("recreated " + HistoryField(path.view()));
}

void NoteDirectoryMade(const CountedString<80>& path) {
    NoteInHistory("made directory " + HistoryField(path.view()));
}

// Path C:\A.LST with 12 records is told as "made list C:\A.LST records 12".
void NoteListMade(const CountedString<80>& path, std::uint32_t records) {
    NoteInHistory("made list " + HistoryField(path.view()) + " records " + std::to_string(records));
}
