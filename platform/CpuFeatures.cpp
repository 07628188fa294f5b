#include "platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
    #include <cpuid.h>
#endif

namespace vk05platform
{
bool cpuHasAvx() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;

    if (__get_cpuid (1, &eax, &ebx, &ecx, &edx) == 0)
        return false;

    constexpr unsigned int osxsave = 1u << 27, avx = 1u << 28;

    if ((ecx & (osxsave | avx)) != (osxsave | avx))
        return false;

    // XCR0: the OS must save both the SSE (bit 1) and the upper AVX (bit 2) state.
    unsigned int xcr0Low = 0, xcr0High = 0;
    __asm__ volatile("xgetbv"
                     : "=a"(xcr0Low), "=d"(xcr0High)
                     : "c"(0));
    return (xcr0Low & 6u) == 6u;
#else
    return false;
#endif
}
} // namespace vk05platform
