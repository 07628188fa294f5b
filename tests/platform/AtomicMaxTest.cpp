/*
 * Checks that raiseMax replaces the stored value only with a larger one: 2 replaces 1, 1 leaves 2
 * alone, and NaN, for which comparisons are false, leaves 3 in place.
 */
#include "platform/AtomicMax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (AtomicMax, RaisesOnlyToALargerValue)
{
    struct Case
    {
        float start, value, expected;
    };

    const Case cases[] = {
        { 1.0f, 2.0f, 2.0f },
        { 2.0f, 1.0f, 2.0f },
        { 0.0f, -5.0f, 0.0f }, // an early block leaves the lateness at 0
        { 3.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f },
    };

    for (const auto& c : cases)
    {
        std::atomic<float> target { c.start };
        vk05platform::raiseMax (target, c.value);
        EXPECT_EQ (target.load(), c.expected) << c.start << " " << c.value;
    }
}
