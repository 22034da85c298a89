// The host's clock: milliseconds that only go forward (for the waits of the
// keyboard and the terminal, and the bound of a wait for another run; a
// signal handler may ask it), and a sleep that an interruption does not cut
// short. Only the platform layer and its unit tests include this header;
// the program asks pc::ClockMillis (pc.h).
#pragma once

namespace pc::internal {

long MonotonicMillis();
void SleepMillis(unsigned milliseconds);

} // namespace pc::internal
