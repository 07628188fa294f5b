#pragma once

#include <juce_core/juce_core.h>

namespace velkui
{
/** The worst paint and timer times, in milliseconds, since the editor last reported and cleared them. */
struct DrawTimes
{
    double graph = 0.0;
    double background = 0.0;
    double timer = 0.0;
    double strip = 0.0;
};

inline DrawTimes drawTimes {};

/** Stores the time from its creation to its end into the slot, when that is the slot's worst yet. */
struct ScopedDrawTimer
{
    explicit ScopedDrawTimer (double* slotToUse) noexcept
        : slot (slotToUse), startTicks (juce::Time::getHighResolutionTicks())
    {
    }

    ~ScopedDrawTimer()
    {
        const auto elapsedMs = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks) * 1000.0;

        if (slot != nullptr)
            *slot = juce::jmax (*slot, elapsedMs);
    }

    double* slot;
    juce::int64 startTicks;

    JUCE_DECLARE_NON_COPYABLE (ScopedDrawTimer)
};
} // namespace velkui
