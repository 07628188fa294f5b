#pragma once

#include <cstdint>

/** The worst paint and timer times of the editor's heavy parts, in
    milliseconds, since the editor last reported and cleared them.
    Message thread only.
*/
namespace velkui
{
struct DrawTimes
{
    double graph = 0.0;
    double background = 0.0;
    double timer = 0.0;
    double strip = 0.0;
};

extern DrawTimes drawTimes;

/** Stores max (slot, milliseconds this object lived) into its slot when it goes. */
class ScopedDrawTimer
{
public:
    explicit ScopedDrawTimer (double& slotToUse) noexcept;
    ~ScopedDrawTimer();

    ScopedDrawTimer (const ScopedDrawTimer&) = delete;
    ScopedDrawTimer& operator= (const ScopedDrawTimer&) = delete;

private:
    double* slot;
    int64_t startTicks;
};
} // namespace velkui
