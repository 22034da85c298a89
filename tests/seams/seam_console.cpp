// The console half of the test seam: a console without a terminal, scripted
// keys and mouse, and recorded tones and pauses.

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

} // namespace

namespace seam {

void UseScriptedConsole(int rows, std::uint8_t videoMode) {
    pc::internal::MarkConsoleStarted();
    pc::internal::StopOutput();
    pc::internal::ResetVideo(rows, videoMode, 1, 1);
    pc::internal::UseScriptedInput();
    pc::internal::ResetMouse(false, true);
}

void UsePlainTextOutput(std::vector<std::string>* writes) {
    pc::internal::CaptureOutput(pc::internal::OutputKind::plainText, 25, 80, writes);
}

void PushKeys(std::string_view bytes) {
    pc::internal::PushScriptedKeys(bytes);
}
void EndKeys() {
    pc::internal::EndScriptedKeys();
}
void KeysFromPipe() {
    pc::internal::SetScriptedInputIsTerminal(false);
}

void UseScriptedMouse(std::vector<MouseReport> reports) {
    std::vector<pc::internal::ScriptedReport> script;
    script.reserve(reports.size());
    for (const MouseReport& report : reports) {
        script.push_back({report.buttons, report.x, report.y});
    }
    pc::internal::UseScriptedReports(script);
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
