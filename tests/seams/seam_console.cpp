// The console half of the test seam: a console without a terminal, scripted
// keys and mouse, and recorded tones and pauses.

#include <deque>

#include "pc/console_internal.h"
#include "seams/seam.h"

namespace {

// Tones and pauses on a clock of its own: nothing sounds, nothing waits.
class SoundRecorder final : public pc::internal::SoundHost {
  public:
    unsigned clock = 0;
    std::vector<seam::Tone> tones;

    void Tone(unsigned hertz, bool) override { tones.push_back({hertz, clock}); }
    void Pause(unsigned milliseconds) override { clock += milliseconds; }
};

SoundRecorder soundRecorder;

// The mouse of a script: each query takes the next report; once they are
// taken, the last position with no button. What the terminal would report
// is not heard.
class ScriptedReports final : public pc::internal::MouseReports {
  public:
    std::deque<seam::MouseReport> script;

    void Query(pc::MouseDriver& driver) override {
        if (!script.empty()) {
            seam::MouseReport report = script.front();
            script.pop_front();
            driver = {report.buttons, report.x, report.y};
        } else {
            driver.buttons = 0;
        }
    }
    void Place(pc::MouseDriver&) override {}
    void Queue(const pc::SgrMouseReport&) override {}
    bool Queued() const override { return !script.empty(); }
    void Drop() override {}
};

ScriptedReports scriptedReports;

// The keys of a script: what is pushed is there at once, and nothing more
// comes while the program waits; a script that ran out while the program
// waited counts as ended until more is pushed. Ctrl+C is the break key, not
// a key. It stands for a terminal unless told it is a pipe.
class ScriptedKeys final : public pc::internal::KeySource {
  public:
    std::string keys;
    bool ended = false;
    bool dry = false;
    bool breakKey = false;
    bool terminal = true;

    bool Read(int, pc::DecodedInput& input) override {
        input.keys += keys;
        keys.clear();
        return true;
    }
    void Drop() override { keys.clear(); }
    bool IsTerminal() const override { return terminal; }
    bool Waits() const override { return false; }
    bool Ended() const override { return ended || dry; }
    void RunDry() override { dry = true; }
    bool TakeBreak() override {
        bool pending = breakKey;
        breakKey = false;
        return pending;
    }
};

ScriptedKeys scriptedKeys;

// A terminal of a size of its own whose writes are collected.
class CapturedOutput final : public pc::internal::OutputSink {
  public:
    std::vector<std::string>* writes = nullptr;
    int rows = 25;
    int columns = 80;

    dos::HostError Write(std::string_view bytes) override {
        writes->emplace_back(bytes);
        return {};
    }
    bool Size(int& terminalRows, int& terminalColumns) override {
        terminalRows = rows;
        terminalColumns = columns;
        return true;
    }
    bool AnswersQueries() const override { return false; }
    int StartAttribute() const override { return 0x07; }
};

CapturedOutput capturedOutput;

} // namespace

namespace pc::internal {

void CaptureOutput(OutputKind kind, int terminalRows, int terminalColumns,
                   std::vector<std::string>* writes, bool monochrome) {
    capturedOutput = CapturedOutput{};
    capturedOutput.writes = writes;
    capturedOutput.rows = terminalRows;
    capturedOutput.columns = terminalColumns;
    OutputSink* sink = writes != nullptr ? &capturedOutput : &HostOutput();
    UseOutput(kind, terminalRows, terminalColumns, monochrome, sink);
}

void ResizeCapturedTerminal(int terminalRows, int terminalColumns) {
    capturedOutput.rows = terminalRows;
    capturedOutput.columns = terminalColumns;
    NoteResized();
}

void StopOutput() {
    UseOutput(OutputKind::none, 25, 80, false, nullptr);
}

} // namespace pc::internal

namespace seam {

void UseScriptedConsole(int rows, std::uint8_t videoMode) {
    pc::internal::StopOutput();
    pc::internal::ResetVideo(rows, videoMode, 1, 1);
    scriptedKeys = ScriptedKeys{};
    pc::internal::UseKeySource(scriptedKeys);
    scriptedReports.script.clear();
    pc::internal::ResetMouse(false, scriptedReports);
}

void UsePlainTextOutput(std::vector<std::string>* writes) {
    pc::internal::CaptureOutput(pc::internal::OutputKind::plainText, 25, 80, writes);
}

void PushKeys(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\x03') {
            scriptedKeys.breakKey = true;
        } else {
            scriptedKeys.keys += c;
        }
    }
    scriptedKeys.dry = false;
}
void EndKeys() {
    scriptedKeys.ended = true;
}
void KeysFromPipe() {
    scriptedKeys.terminal = false;
}

void UseScriptedMouse(std::vector<MouseReport> reports) {
    scriptedReports.script.assign(reports.begin(), reports.end());
    pc::internal::ResetMouse(true, scriptedReports);
}

void RecordSoundAndTime() {
    soundRecorder = SoundRecorder{};
    pc::internal::UseSoundHost(&soundRecorder);
}

std::vector<Tone> RecordedTones() {
    return soundRecorder.tones;
}

unsigned RecordedMillis() {
    return soundRecorder.clock;
}

} // namespace seam
