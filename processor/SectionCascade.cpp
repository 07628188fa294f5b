/*
 * Runs interleaved stereo frames through a chain of biquad sections, computing both channels in
 * the two lanes of an SSE2 register. runSectionCascade picks the kernel and channel count,
 * runCascade staggers the stages over the frames, and runStage decides per frame whether a section
 * runs, mixes or is bypassed. runAuditionPair is a separate path of two sections with gain,
 * clipping and a ramp. The filter states live in the sections and carry over from one call to the
 * next.
 */
#include "processor/SectionCascade.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace vk05
{
void StereoSection::setCoefficients (const BiquadCoeffs& c) noexcept
{
    b0[0] = b0[1] = c.b0;
    b1[0] = b1[1] = c.b1;
    b2[0] = b2[1] = c.b2;
    a1[0] = a1[1] = c.a1;
    a2[0] = a2[1] = c.a2;
    ++designs;
}

void StereoSection::reset() noexcept
{
    resetChannels (2);
}

void StereoSection::resetChannels (int numChannels) noexcept
{
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        s1[ch] = s2[ch] = 0.0;
}

void StereoSection::flushTinyStates() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (std::abs (s1[ch]) < 1e-20)
            s1[ch] = 0.0;

        if (std::abs (s2[ch]) < 1e-20)
            s2[ch] = 0.0;
    }
}

// Lane 0 speaks for both coefficient lanes, as setCoefficients writes them alike. The sign test is
// separate because -0.0 equals 0.0, yet a step with these coefficients can turn a -0.0 state into
// +0.0, so skipping the section would leave different bits.
bool StereoSection::passesUnchanged (int numChannels) const noexcept
{
    if (! (b0[0] == 1.0 && b1[0] == 0.0 && b2[0] == 0.0 && a1[0] == 0.0 && a2[0] == 0.0))
        return false;

    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        if (! (s1[ch] == 0.0 && s2[ch] == 0.0 && ! std::signbit (s1[ch]) && ! std::signbit (s2[ch])))
            return false;

    return true;
}

namespace
{
    // Two floats (one frame) in the low lanes.
    __m128 loadFrame (const float* frame) noexcept
    {
        // The 64 bits are only moved, never calculated with as a double, and this load needs no
        // 16-byte alignment.
        return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (frame)));
    }

    void storeFrame (float* frame, __m128 v) noexcept
    {
        _mm_store_sd (reinterpret_cast<double*> (frame), _mm_castps_pd (v));
    }

    // One transposed direct form II step on both lanes: the float sample is
    // widened, and the result rounded back to float, as Biquad::processSample does.
    template <bool stereo>
    __m128 runSection (StereoSection& s, __m128 y) noexcept
    {
        const __m128d x = _mm_cvtps_pd (y);
        // Unlike the frame access, these loads need the section's arrays on 16-byte boundaries.
        const __m128d s1 = _mm_load_pd (s.s1);
        const __m128d s2 = _mm_load_pd (s.s2);
        const __m128d out = _mm_add_pd (_mm_mul_pd (_mm_load_pd (s.b0), x), s1);
        // The terms are combined in the same order as in Biquad::process; regrouping them would
        // change the rounding.
        __m128d next1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (_mm_load_pd (s.b1), x), _mm_mul_pd (_mm_load_pd (s.a1), out)), s2);
        __m128d next2 = _mm_sub_pd (_mm_mul_pd (_mm_load_pd (s.b2), x), _mm_mul_pd (_mm_load_pd (s.a2), out));

        if constexpr (! stereo)
        {
            // The right channel's states belong to a stereo block that may come later.
            next1 = _mm_move_sd (s1, next1);
            next2 = _mm_move_sd (s2, next2);
        }

        _mm_store_pd (s.s1, next1);
        _mm_store_pd (s.s2, next2);
        // In mono the right lane is still computed and returned; only its states are held back.
        return _mm_cvtpd_ps (out);
    }

    template <bool stereo>
    __m128 runStage (const CascadeStage& stage, int n, __m128 y) noexcept
    {
        // A per-frame mode list overrides the stage's single mode, and n counts frames from the
        // start of the chunk.
        switch (stage.modes == nullptr ? stage.mode : stage.modes[n])
        {
            case StageMode::passAndClear:
                stage.section->resetChannels (stereo ? 2 : 1);
                return y;
            // The states stay as they are, so the section later resumes from them instead of from
            // silence.
            case StageMode::passAndHold:
                return y;
            case StageMode::replace:
                return runSection<stereo> (*stage.section, y);
            case StageMode::mix:
            default:
            {
                // The section runs even at weight 0, so its states keep following the input. With
                // y = 0.8, t = 0.4 and weight 0.25 the result is 0.7.
                const __m128 t = runSection<stereo> (*stage.section, y);
                return _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (t, y), _mm_set1_ps (stage.weights[n])));
            }
        }
    }

    // Step s feeds frame s to stage 0 while stage k works on frame s - k. The
    // stages of one step are independent, so they run side by side; the chain
    // fills and drains within the chunk, where the coefficients hold.
    template <bool stereo>
    void runCascade (const CascadeStage* stages, int numStages, float* frames, int numFrames) noexcept
    {
        // lanes[k] is the input of stage k and lanes[k + 1] its output, hence the one extra
        // element.
        __m128 lanes[maxCascadeStages + 1];
        const int steps = numFrames + numStages - 1;

        for (int step = 0; step < steps; ++step)
        {
            if (step < numFrames)
                lanes[0] = loadFrame (frames + 2 * step);

            // With 3 stages and 4 frames there are 6 steps. At step 4 the range is 1..2: stage 2
            // works on frame 2 and stage 1 on frame 3, while stage 0 has run out of frames.
            const int first = std::max (0, step - numFrames + 1);
            const int last = std::min (step, numStages - 1);

            // From the last stage down, so each reads its input before the stage below overwrites it.
            for (int k = last; k >= first; --k)
                lanes[k + 1] = runStage<stereo> (stages[k], step - k, lanes[k]);

            // The finished frame is never ahead of the one just loaded, so writing in place cannot
            // destroy unread input.
            if (step >= numStages - 1)
                storeFrame (frames + 2 * (step - numStages + 1), lanes[numStages]);
        }
    }

    template <bool stereo>
    void runPair (StereoSection& first, StereoSection& second, const float* ramps, float gain, float* frames, int numFrames) noexcept
    {
        const __m128 lower = _mm_set1_ps (-1.0f), upper = _mm_set1_ps (1.0f), g = _mm_set1_ps (gain);

        for (int j = 0; j < numFrames; ++j)
        {
            // At ramp 0 the frame stays untouched and both sections are cleared, so the next
            // fade-in starts from empty states.
            if (ramps[j] > 0.0f)
            {
                const __m128 y = loadFrame (frames + 2 * j);
                // Gain comes before the clip and the ramp after it: h = 1.5 is clipped to 1, and
                // with y = 0.5 and ramp 0.5 the frame becomes 0.75.
                const __m128 h = _mm_mul_ps (runSection<stereo> (second, runSection<stereo> (first, y)), g);
                // In this operand order min and max pass a NaN through, as jlimit does.
                const __m128 clipped = _mm_max_ps (lower, _mm_min_ps (upper, h));
                storeFrame (frames + 2 * j, _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (clipped, y), _mm_set1_ps (ramps[j]))));
            }
            else
            {
                first.resetChannels (stereo ? 2 : 1);
                second.resetChannels (stereo ? 2 : 1);
            }
        }
    }
} // namespace

bool cascadeKernelIsAvailable (CascadeKernel kernel) noexcept
{
    return kernel == CascadeKernel::sse2 || vk05platform::cpuHasAvx();
}

CascadeKernel fastestCascadeKernel() noexcept
{
    return cascadeKernelIsAvailable (CascadeKernel::avx) ? CascadeKernel::avx : CascadeKernel::sse2;
}

void runSectionCascade (const CascadeStage* stages, int numStages, float* frames, int numFrames, int numChannels, CascadeKernel kernel, CascadePacking* packing) noexcept
{
    // Stages past the limit are left out, since the lanes array in runCascade has no room for
    // them.
    numStages = std::min (numStages, maxCascadeStages);

    if (numStages <= 0 || numFrames <= 0)
        return;

    // On false the whole chunk is run again below from frame 0, so the AVX call must refuse before
    // it changes any frame or state.
    if (kernel == CascadeKernel::avx && runSectionCascadeAvx (stages, numStages, frames, numFrames, numChannels, packing))
        return;

    // Frames are two floats apart in either case, so a mono buffer needs the second float as well.
    if (numChannels > 1)
        runCascade<true> (stages, numStages, frames, numFrames);
    else
        runCascade<false> (stages, numStages, frames, numFrames);
}

void runAuditionPair (StereoSection& first, StereoSection& second, const float* ramps, float gain, float* frames, int numFrames, int numChannels) noexcept
{
    if (numChannels > 1)
        runPair<true> (first, second, ramps, gain, frames, numFrames);
    else
        runPair<false> (first, second, ramps, gain, frames, numFrames);
}
} // namespace vk05
