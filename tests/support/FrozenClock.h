#pragma once

#include "platform/Clock.h"

namespace vk05test
{
/** Holds the system's clock still for a test's lifetime: time then moves only
    when the test moves it (advanceClockForTesting), or by a fixed step per
    reading, never with the speed of the machine.
*/
struct FrozenClock
{
    explicit FrozenClock (double millisecondsPerReading = 0.0)
    {
        vk05platform::freezeClockForTesting (millisecondsPerReading);
    }

    ~FrozenClock() { vk05platform::thawClockForTesting(); }

    FrozenClock (const FrozenClock&) = delete;
    FrozenClock& operator= (const FrozenClock&) = delete;
};
} // namespace vk05test
