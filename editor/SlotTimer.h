#pragma once

#include "platform/Clock.h"

/** Keeps the worst time spent in a scope in one slot of the draw-time record. */
struct SlotTimer
{
    explicit SlotTimer (double& slotToUse) noexcept : slot (slotToUse), startTicks (vk05platform::highResolutionTicks()) {}

    ~SlotTimer()
    {
        const double ms = vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - startTicks);
        slot = ms > slot ? ms : slot;
    }

    double& slot;
    const int64_t startTicks;

    SlotTimer (const SlotTimer&) = delete;
    SlotTimer& operator= (const SlotTimer&) = delete;
};
