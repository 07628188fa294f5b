#pragma once

#include "processor/FilterDesign.h"

#include <cstdint>

/** The equaliser's second-order sections as the audio path runs them: both
    channels of a section in one SSE2 register, and the sections of a chain
    pipelined across samples, so that section k works on sample n while
    section k + 1 works on sample n - 1. The arithmetic per sample and channel
    is that of vk05::Biquad::processSample followed by the stage's float
    crossfade, operation for operation, so the samples come out identical.
    Audio thread; no allocation.
*/
namespace vk05
{
/** One section with the same coefficients on both channels; each channel has its own states. */
struct alignas (16) StereoSection
{
    // Every coefficient twice, once per lane.
    double b0[2] { 1.0, 1.0 }, b1[2] {}, b2[2] {}, a1[2] {}, a2[2] {};
    double s1[2] {}, s2[2] {};
    // Counts the redesigns, so that a packed copy of the coefficients knows when it is stale.
    uint32_t designs = 0;

    /** Keeps the states, so a redesign does not click. */
    void setCoefficients (const BiquadCoeffs& c) noexcept;

    /** Clears both channels' states and leaves the coefficients. */
    void reset() noexcept;

    /** Clears the states of the first numChannels channels (1 or 2). */
    void resetChannels (int numChannels) noexcept;

    /** Zeroes states too small to matter, so a decaying tail never turns denormal. */
    void flushTinyStates() noexcept;

    /** True when the section is the identity and the states of the first
        numChannels channels are +0: then every finite sample except -0 passes
        through it unchanged and leaves the states as they are.
    */
    bool passesUnchanged (int numChannels) const noexcept;
};

/** What a stage does with one sample. */
enum class StageMode : uint8_t
{
    passAndClear, // the sample passes, the section's states are cleared (a band or cut filter that is off)
    passAndHold,  // the sample passes, the states stay (a dynamic filter whose band is off)
    mix,          // y + (section (y) - y) x weight, in float
    replace       // section (y)
};

/** A section of a chain with its mode and weight for every sample of the chunk. */
struct CascadeStage
{
    StereoSection* section = nullptr;
    const StageMode* modes = nullptr; // nullptr: every sample takes mode
    const float* weights = nullptr;
    StageMode mode = StageMode::replace;
};

/** The longest chunk the kernels take. */
constexpr int maxCascadeFrames = 16;

/** The most stages a chain may have. */
constexpr int maxCascadeStages = 16;

/** The AVX kernel's coefficients of a chain, two sections to a register,
    kept from chunk to chunk while the chain has the same sections and none of
    them was redesigned. The caller owns one per chain; audio thread.
*/
struct CascadePacking
{
    alignas (32) double lanes[(maxCascadeStages + 1) / 2][5][4]; // [pair][b0 b1 b2 a1 a2][lane]
    const StereoSection* sections[maxCascadeStages];
    uint32_t designs[maxCascadeStages];
    int numStages = 0; // 0: nothing packed yet
};

/** The code that runs the cascade: the SSE2 kernel runs everywhere, the AVX
    kernel (both channels of two neighbouring sections in one register) only
    where cascadeKernelIsAvailable says so. Both give the same samples.
*/
enum class CascadeKernel
{
    sse2,
    avx
};

/** Whether this machine can run the kernel (asks the CPU; not for the audio thread's every chunk). */
bool cascadeKernelIsAvailable (CascadeKernel kernel) noexcept;

/** The fastest kernel this machine runs. */
CascadeKernel fastestCascadeKernel() noexcept;

/** Runs interleaved frames (left, right, left, right ...) through the stages
    in order, in place. With numChannels 1 only the left lane's states are
    touched; the right lane of every frame is computed and ignored. The kernel
    must be available on this machine. With a packing the AVX kernel packs
    the coefficients only when they changed.
*/
void runSectionCascade (const CascadeStage* stages, int numStages, float* frames, int numFrames, int numChannels, CascadeKernel kernel = CascadeKernel::sse2, CascadePacking* packing = nullptr) noexcept;

/** The AVX kernel: runs the chain and returns true, or returns false without
    touching anything when a stage changes its mode within the chunk (those
    chunks take the SSE2 kernel). Needs AVX; numStages 1..maxCascadeStages.
    packing may be nullptr.
*/
bool runSectionCascadeAvx (const CascadeStage* stages, int numStages, float* frames, int numFrames, int numChannels, CascadePacking* packing = nullptr) noexcept;

/** The HEAR pair: where ramp > 0, h = second (first (y)) x gain, clipped to
    -1..1, and y + (h - y) x ramp; elsewhere both sections' states are cleared.
*/
void runAuditionPair (StereoSection& first, StereoSection& second, const float* ramps, float gain, float* frames, int numFrames, int numChannels) noexcept;
} // namespace vk05
