/*
 * Replaces the global operator new and delete with versions built on malloc and free, which record
 * requests while a ScopedAllocationCounter is alive on the calling thread. The tallies are
 * thread-local, so a scope sees only its own thread's requests. Use one scope at a time per
 * thread: constructing one resets the tallies, and destroying it stops the counting.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local std::size_t largestRequest = 0;

void note (std::size_t size) noexcept
{
    if (counting)
    {
        ++allocations;
        largestRequest = size > largestRequest ? size : largestRequest;
    }
}

void* allocate (std::size_t size)
{
    note (size);

    // malloc (0) may return null, which would be thrown as bad_alloc below although memory has not
    // run out. The tally above still records the size as 0.
    if (size == 0)
        size = 1;

    if (auto* p = std::malloc (size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    note (size);
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    note (size);
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace vk05test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    allocations = 0;
    largestRequest = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = false;
}

long ScopedAllocationCounter::count() const noexcept
{
    return allocations;
}
} // namespace vk05test

std::size_t vk05test::ScopedAllocationCounter::largest() const noexcept
{
    return largestRequest;
}
