// platform/sdl_clock.cpp -- clock_nanosleep with TIMER_ABSTIME on CLOCK_MONOTONIC where POSIX
// offers it, SDL's clock and delay elsewhere.
#include "platform/sdl_clock.h"

#include <cmath>
#include <ctime>

#if defined(_POSIX_TIMERS) || defined(__linux__) || defined(__APPLE__)
#include <unistd.h>
#endif

#if !(defined(_POSIX_MONOTONIC_CLOCK) && _POSIX_MONOTONIC_CLOCK >= 0 && defined(TIMER_ABSTIME))
#define KESTREL_SDL_CLOCK 1
#include <SDL.h>
#endif

namespace platform {

#if !defined(KESTREL_SDL_CLOCK)

double clock_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wait_until(double deadline) {
    const double wake = deadline - POLL_SECONDS;
    if (clock_seconds() < wake) {
        double whole = 0.0;
        const double part = std::modf(wake, &whole);
        const timespec at{static_cast<time_t>(whole), static_cast<long>(part * 1e9)};
        // Interrupted by a signal: sleep again for what is left, still to the same instant.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0 && clock_seconds() < wake) {
        }
    }
    for (;;) {
        const double now = clock_seconds();
        if (now >= deadline) return now;
    }
}

#else

double clock_seconds() {
    static const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) * tick;
}

double wait_until(double deadline) {
    for (;;) {
        const double now = clock_seconds();
        if (now >= deadline) return now;
        const double left = deadline - now;
        if (left > POLL_SECONDS) SDL_Delay(static_cast<Uint32>((left - POLL_SECONDS) * 1000.0));
    }
}

#endif

} // namespace platform
