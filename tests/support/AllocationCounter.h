#pragma once

#include <cstddef>

/** Counts heap allocations made through operator new on the calling thread
    while a scope is alive.
*/
namespace vk05test
{
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    long count() const noexcept;

    /** The largest single request seen, in bytes. */
    std::size_t largest() const noexcept;
};
} // namespace vk05test
