// platform/sdl_clock.h -- the window's clock and its frame wait: monotonic seconds, and a wait
// for an absolute reading that sleeps for all but its last few hundred microseconds. Part of
// the SDL backend (SDL only where the platform has no absolute sleep).
#pragma once

namespace platform {

// Monotonic seconds from an arbitrary origin.
double clock_seconds();
// Returns the first reading of clock_seconds() at or after `deadline`. Sleeps on the absolute
// deadline (a wake-up late by a scheduler tick does not add to the next wait, as a relative
// sleep's would) and reads the clock only for the last POLL_SECONDS, which absorbs a late wake.
double wait_until(double deadline);

constexpr double POLL_SECONDS = 0.0003;

} // namespace platform
