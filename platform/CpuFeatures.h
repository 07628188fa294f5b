#pragma once

/** What the processor the program runs on can do, asked once where a choice
    of code depends on it (never per sample).
*/
namespace vk05platform
{
/** True when the CPU has AVX and the operating system saves the AVX registers
    on a context switch, so 256-bit code may run.
*/
bool cpuHasAvx() noexcept;
} // namespace vk05platform
