// The PC speaker and the millisecond delay. A tone that starts from silence
// rings the terminal's bell; the tones and the pauses go to the sound host in
// use (console_internal.h).

#include "pc/clock.h"
#include "pc/console_internal.h"
#include "pc/pc.h"

namespace pc {
namespace {

// Chosen: a tone that starts from silence rings the terminal's bell.
class HostSound final : public internal::SoundHost {
  public:
    void Tone(unsigned, bool fromSilence) override {
        if (fromSilence) {
            internal::NoteBell();
            internal::ShowScreen();
        }
    }
    void Pause(unsigned milliseconds) override { internal::SleepMillis(milliseconds); }
};

struct Speaker {
    unsigned hertz = 0; // 0 while silent
    internal::SoundHost* host = nullptr;
};

Speaker speaker;

internal::SoundHost& Host() {
    static HostSound hostSound;
    return speaker.host != nullptr ? *speaker.host : hostSound;
}

} // namespace

void internal::UseSoundHost(SoundHost* host) {
    speaker = Speaker{};
    speaker.host = host;
}

void Sound(unsigned hertz) {
    if (hertz == 0) {
        NoSound();
        return;
    }
    bool fromSilence = speaker.hertz == 0;
    speaker.hertz = hertz;
    Host().Tone(hertz, fromSilence);
}

void NoSound() {
    Host().Tone(0, false);
    speaker.hertz = 0;
}

// A pause keeps the terminal's modes: a box's pauses hold raw mode, so what is
// typed meanwhile waits unechoed for the keyboard to read or drop it.
void Delay(unsigned milliseconds) {
    internal::ShowScreen();
    Host().Pause(milliseconds);
}

} // namespace pc
