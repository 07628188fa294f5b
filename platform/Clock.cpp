/*
 * Gives the program one nanosecond time source that tests can shift, freeze and step. All readings
 * pass through highResolutionTicks(), which picks the steady clock or the frozen counter and then
 * adds the test offset; the other units are conversions of that result. Freezing and thawing hand
 * time over between the two sources through shared atomics.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vk05platform
{
namespace
{
    using SteadyClock = std::chrono::steady_clock;

    // Test offset in ticks (nanoseconds).
    std::atomic<int64_t> testOffsetTicks { 0 };

    // A frozen clock reads frozenTicks, moved on by frozenStepTicks per reading.
    std::atomic<bool> frozen { false };
    std::atomic<int64_t> frozenTicks { 0 };
    std::atomic<int64_t> frozenStepTicks { 0 };

    constexpr int64_t nanosecondsPerSecond = 1000000000;

    int64_t steadyTicks() noexcept
    {
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (SteadyClock::now().time_since_epoch());
        return static_cast<int64_t> (now.count());
    }

    int64_t millisecondsToTicks (double milliseconds) noexcept
    {
        // The cast drops fractions of a nanosecond, so a step below 0.000001 ms becomes 0.
        return static_cast<int64_t> (milliseconds * 1.0e6);
    }
} // namespace

int64_t ticksPerSecond() noexcept
{
    return nanosecondsPerSecond;
}

int64_t highResolutionTicks() noexcept
{
    // fetch_add returns the value before the step, so the first frozen reading is the time of the
    // freeze itself. The acquire load pairs with the release store in freezeClockForTesting(),
    // which makes the start time and step visible first.
    const auto base = frozen.load (std::memory_order_acquire)
                          ? frozenTicks.fetch_add (frozenStepTicks.load (std::memory_order_relaxed), std::memory_order_relaxed)
                          : steadyTicks();
    return base + testOffsetTicks.load (std::memory_order_relaxed);
}

// One division each, so whole milliseconds of ticks give exact readings.
double ticksToMicroseconds (int64_t ticks) noexcept
{
    return static_cast<double> (ticks) / 1.0e3;
}

double ticksToMilliseconds (int64_t ticks) noexcept
{
    return static_cast<double> (ticks) / 1.0e6;
}

double nowMicroseconds() noexcept
{
    return ticksToMicroseconds (highResolutionTicks());
}

double nowMilliseconds() noexcept
{
    return ticksToMilliseconds (highResolutionTicks());
}

uint32_t millisecondCounter() noexcept
{
    // Narrowing to 32 bits wraps after 2^32 ms, about 49.7 days, so compare two readings by
    // unsigned subtraction.
    return static_cast<uint32_t> (static_cast<uint64_t> (highResolutionTicks() / 1000000));
}

void sleepMilliseconds (int milliseconds) noexcept
{
    if (milliseconds > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    else
        std::this_thread::yield();
}

void advanceClockForTesting (double milliseconds) noexcept
{
    testOffsetTicks.fetch_add (millisecondsToTicks (milliseconds), std::memory_order_relaxed);
}

void resetClockForTesting() noexcept
{
    // Clears the offset only; a frozen clock stays frozen.
    testOffsetTicks.store (0, std::memory_order_relaxed);
}

void freezeClockForTesting (double millisecondsPerReading) noexcept
{
    // On a clock that is already frozen, a second call changes the step and keeps the time
    // reached.
    frozenStepTicks.store (millisecondsToTicks (millisecondsPerReading), std::memory_order_relaxed);

    // Frozen on a whole millisecond, so that differences of readings are exact.
    if (! frozen.load (std::memory_order_relaxed))
        frozenTicks.store (steadyTicks() / 1000000 * 1000000, std::memory_order_relaxed);

    frozen.store (true, std::memory_order_release);
}

void thawClockForTesting() noexcept
{
    // If 10 readings of 5 ms moved the frozen time on by 50 ms while 20 ms really passed, the lead
    // of 30 ms goes into the offset.
    if (! frozen.exchange (false))
        return;

    // Stepped readings may have run ahead of real time; keep the lead.
    const auto lead = frozenTicks.load (std::memory_order_relaxed) - steadyTicks();

    if (lead > 0)
        testOffsetTicks.fetch_add (lead, std::memory_order_relaxed);
}
} // namespace vk05platform
