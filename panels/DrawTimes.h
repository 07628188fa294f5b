#pragma once

#include "platform/Clock.h"

namespace velkui
{
/** Worst milliseconds spent drawing since the editor last reported them. */
struct DrawTimes
{
    double graph = 0.0;
    double background = 0.0;
    double timer = 0.0;
    double strip = 0.0;
};

inline DrawTimes drawTimes;

/** Stores max(slot, elapsed milliseconds) into its slot when it ends. */
struct ScopedDrawTimer
{
    explicit ScopedDrawTimer (double& slotToUse) noexcept : slot (&slotToUse), startTicks (vk05platform::highResolutionTicks()) {}

    ~ScopedDrawTimer()
    {
        const double ms = vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - startTicks);
        *slot = *slot > ms ? *slot : ms;
    }

    double* slot;
    int64_t startTicks;
};
} // namespace velkui
