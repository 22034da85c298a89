// The host's clock (clock.h) and pc::ClockMillis.

#include "pc/clock.h"

#include <time.h>

#include <cerrno>

#include "pc/pc.h"

namespace pc {

// Counts from an arbitrary start, so only the difference between two readings means anything.
long internal::MonotonicMillis() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void internal::SleepMillis(unsigned milliseconds) {
    // 1500 gives 1 s and 500000000 ns; nanosleep refuses a full second in tv_nsec.
    struct timespec pause = {static_cast<time_t>(milliseconds / 1000),
                             static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal leaves the unslept time in pause, so the retry sleeps only the rest.
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

long ClockMillis() {
    return internal::MonotonicMillis();
}

} // namespace pc
