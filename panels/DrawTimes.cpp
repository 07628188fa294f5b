/*
 * Times a scope by the life of an object and raises the caller's slot only when this run took
 * longer, so the slot must outlive the timer.
 */
#include "panels/DrawTimes.h"

#include "platform/Clock.h"

#include <algorithm>

namespace velkui
{
DrawTimes drawTimes;

ScopedDrawTimer::ScopedDrawTimer (double& slotToUse) noexcept
    : slot (&slotToUse),
      startTicks (vk05platform::highResolutionTicks())
{
}

ScopedDrawTimer::~ScopedDrawTimer()
{
    const auto elapsed = vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - startTicks);
    *slot = std::max (*slot, elapsed);
}
} // namespace velkui
