/*
 * Time is read from std::chrono::steady_clock in nanoseconds, and every other unit here is derived
 * from that one reading. A shared atomic offset is added to it, so a test can shift all the
 * readings at once, while sleeping still takes real time.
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

    constexpr int64_t nanosecondsPerSecond = 1000000000;
} // namespace

int64_t ticksPerSecond() noexcept
{
    return nanosecondsPerSecond;
}

int64_t highResolutionTicks() noexcept
{
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (SteadyClock::now().time_since_epoch());
    return static_cast<int64_t> (now.count()) + testOffsetTicks.load (std::memory_order_relaxed);
}

double ticksToMicroseconds (int64_t ticks) noexcept
{
    return static_cast<double> (ticks) * 1.0e6 / static_cast<double> (nanosecondsPerSecond);
}

double ticksToMilliseconds (int64_t ticks) noexcept
{
    return static_cast<double> (ticks) * 1.0e3 / static_cast<double> (nanosecondsPerSecond);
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
    // Whole milliseconds are narrowed modulo 2^32, so the counter wraps after about 49.7 days;
    // take intervals by unsigned subtraction.
    return static_cast<uint32_t> (static_cast<uint64_t> (highResolutionTicks() / 1000000));
}

void sleepMilliseconds (int milliseconds) noexcept
{
    // Zero or a negative time only gives up the rest of the time slice.
    if (milliseconds > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    else
        std::this_thread::yield();
}

void advanceClockForTesting (double milliseconds) noexcept
{
    // 1.5 ms adds 1500000 ticks. Relaxed order is enough because the offset publishes no other
    // data.
    testOffsetTicks.fetch_add (static_cast<int64_t> (milliseconds * 1.0e6), std::memory_order_relaxed);
}

void resetClockForTesting() noexcept
{
    testOffsetTicks.store (0, std::memory_order_relaxed);
}
} // namespace vk05platform
