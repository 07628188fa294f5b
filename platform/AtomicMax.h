#pragma once

#include <atomic>

namespace vk05platform
{
/** Raises target to value when value is larger, as one atomic step, so a
    reader that takes the maximum by exchange never loses a larger value.
    Lock-free; safe on the audio thread. A NaN value changes nothing.
*/
inline void raiseMax (std::atomic<float>& target, float value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);

    while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}
} // namespace vk05platform
