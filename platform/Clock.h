#pragma once

#include <cstdint>

/** The high-resolution clock, sleep and millisecond counter that the system
    times itself with.

    Every reading goes through here so that a test can move time forwards
    without sleeping: the test offset is added to every reading.
*/
namespace vk05platform
{
/** A monotonic counter in ticks; ticksPerSecond() ticks make one second. */
int64_t highResolutionTicks() noexcept;
int64_t ticksPerSecond() noexcept;

double ticksToMicroseconds (int64_t ticks) noexcept;
double ticksToMilliseconds (int64_t ticks) noexcept;

/** The same clock in microseconds and milliseconds. */
double nowMicroseconds() noexcept;
double nowMilliseconds() noexcept;

/** A 32-bit millisecond counter that wraps, for animation and back-off. */
uint32_t millisecondCounter() noexcept;

/** Blocks the calling thread for about the given time (never on the audio thread). */
void sleepMilliseconds (int milliseconds) noexcept;

/** Moves every reading of this clock forward; tests only. */
void advanceClockForTesting (double milliseconds) noexcept;
void resetClockForTesting() noexcept;

/** Stops the clock for tests, so what a test measures never depends on how
    fast the machine runs it: every reading then gives the time of the freeze
    (plus the test offset), and each reading moves it on by
    millisecondsPerReading. Thawing lets it run again, never backwards.
*/
void freezeClockForTesting (double millisecondsPerReading = 0.0) noexcept;
void thawClockForTesting() noexcept;
} // namespace vk05platform
