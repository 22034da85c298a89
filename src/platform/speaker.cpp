// The PC speaker, the millisecond delay and the host's clock. A tone that
// starts from silence rings the terminal's bell; a test records tones and
// pauses on a clock of its own instead.

#include <time.h>

#include <cerrno>
#include <vector>

#include "platform/console_internal.h"
#include "platform/pc.h"

namespace pc {
namespace {

struct Speaker {
    unsigned hertz = 0; // 0 while silent
    bool recording = false;
    unsigned clock = 0;
    std::vector<internal::RecordedTone> tones;
};

Speaker speaker;

void Record(unsigned hertz) {
    if (speaker.recording) {
        speaker.tones.push_back({hertz, speaker.clock});
    }
}

} // namespace

long internal::MonotonicMillis() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void internal::SleepMillis(unsigned milliseconds) {
    struct timespec pause = {static_cast<time_t>(milliseconds / 1000),
                             static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void internal::RecordTime(bool on) {
    speaker = Speaker{};
    speaker.recording = on;
}

unsigned internal::RecordedClock() {
    return speaker.clock;
}
std::vector<internal::RecordedTone> internal::Tones() {
    return speaker.tones;
}

// Chosen: a tone that starts from silence rings the terminal's bell.
void Sound(unsigned hertz) {
    if (hertz == 0) {
        NoSound();
        return;
    }
    Record(hertz);
    bool fromSilence = speaker.hertz == 0;
    speaker.hertz = hertz;
    if (fromSilence && !speaker.recording) {
        internal::NoteBell();
        internal::ShowScreen();
    }
}

void NoSound() {
    Record(0);
    speaker.hertz = 0;
}

// A pause keeps the terminal's modes: a box's pauses hold raw mode, so what is
// typed meanwhile waits unechoed for the keyboard to read or drop it.
void Delay(unsigned milliseconds) {
    internal::ShowScreen();
    if (speaker.recording) {
        speaker.clock += milliseconds;
        return;
    }
    internal::SleepMillis(milliseconds);
}

} // namespace pc
