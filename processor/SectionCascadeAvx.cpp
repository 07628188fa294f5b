// Built with AVX: nothing here may run before the CPU was asked (see
// cascadeKernelIsAvailable). Everything but the entry point has internal
// linkage and no inline function of a shared header is called, so no AVX
// code can stand in for code the SSE2 build also emits.
#include "processor/SectionCascade.h"

#include <immintrin.h>
#include <type_traits>

namespace vk05
{
namespace
{
    constexpr int maxPairs = (maxCascadeStages + 1) / 2;

    // How a pair of sections treats its results.
    enum PairKind
    {
        replaces,      // both sections replace the sample
        mixesConstant, // some mix, with weights that hold for the chunk
        mixesPerFrame  // some mix, with a weight per frame
    };

    // Sections 2p and 2p + 1 of the chain in four double lanes: left and right
    // of the lower section, then left and right of the upper one. An odd chain
    // ends in an all-zero upper section whose results go nowhere. The
    // coefficients are in the packing, laid out the same way.
    struct alignas (32) Pair
    {
        __m256d s1, s2;
        __m128 weight;   // mixesConstant: every lane's weight
        __m128 mixLanes; // all ones in the lanes whose section mixes
        // Set for every pair in use, each chunk; the weights only for mixesPerFrame.
        const float* lowerWeights; // mixesPerFrame: indices -2 .. numFrames + 1 are readable
        const float* upperWeights;
        int kind;
    };

    // Weights with two samples of margin either side, so that a step whose
    // lanes are not all in use still reads inside the array.
    constexpr int weightMargin = 2;

    struct Chain
    {
        Pair pairs[maxPairs];
        alignas (16) float weights[maxCascadeStages][maxCascadeFrames + 2 * weightMargin];
    };

    alignas (16) const double zeros[2] { 0.0, 0.0 };
    const float ones[maxCascadeFrames + 2 * weightMargin] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };

    __m256d joinLanes (const double* low, const double* high) noexcept
    {
        return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_load_pd (low)), _mm_load_pd (high), 1);
    }

    bool sameBitsThroughout (const float* values, int numFrames) noexcept
    {
        const __m128i first = _mm_castps_si128 (_mm_broadcast_ss (values));
        __m128i same = _mm_set1_epi32 (-1);
        int j = 0;

        for (; j + 4 <= numFrames; j += 4)
            same = _mm_and_si128 (same, _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (values + j)), first));

        for (; j < numFrames; ++j)
            same = _mm_and_si128 (same, _mm_cmpeq_epi32 (_mm_castps_si128 (_mm_broadcast_ss (values + j)), first));

        return _mm_movemask_epi8 (same) == 0xffff;
    }

    const float* paddedWeights (float* padded, const float* weights, int numFrames) noexcept
    {
        for (int j = 0; j < numFrames + 2 * weightMargin; ++j)
        {
            const int i = j - weightMargin;
            padded[j] = weights[i < 0 ? 0 : (i < numFrames ? i : numFrames - 1)];
        }

        return padded + weightMargin;
    }

    // One step of both sections: the transposed direct form II of
    // Biquad::processSample on every lane, then the float crossfade of the
    // mixing lanes. Lanes outside keepMask keep their states. frame is the
    // lower section's frame; the upper one works two frames behind it.
    template <int keepMask>
    __attribute__ ((always_inline)) inline __m128 runPair (Pair& q, const double (&c)[5][4], __m256d& s1, __m128 y, int frame) noexcept
    {
        const __m256d x = _mm256_cvtps_pd (y);
        const __m256d out = _mm256_add_pd (_mm256_mul_pd (_mm256_load_pd (c[0]), x), s1);
        const __m256d next1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (_mm256_load_pd (c[1]), x), _mm256_mul_pd (_mm256_load_pd (c[3]), out)), q.s2);
        const __m256d next2 = _mm256_sub_pd (_mm256_mul_pd (_mm256_load_pd (c[2]), x), _mm256_mul_pd (_mm256_load_pd (c[4]), out));

        if constexpr (keepMask == 0xf)
        {
            s1 = next1;
            q.s2 = next2;
        }
        else
        {
            s1 = _mm256_blend_pd (s1, next1, keepMask);
            q.s2 = _mm256_blend_pd (q.s2, next2, keepMask);
        }

        const __m128 t = _mm256_cvtpd_ps (out);

        if (q.kind == replaces)
            return t;

        const __m128 w = q.kind == mixesConstant
                             ? q.weight
                             : _mm_moveldup_ps (_mm_insert_ps (_mm_load_ss (q.lowerWeights + frame), _mm_load_ss (q.upperWeights + frame - 2), 0x20));
        const __m128 mixed = _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (t, y), w));
        return _mm_blendv_ps (t, mixed, q.mixLanes);
    }

    // Section 2p + 1 works on frame n at step 3p + 2 + n, two steps after
    // section 2p, and section 2p + 2 one step after that: every section sees
    // its frames in order. A pair's upper section takes what its lower one
    // gave two steps before (the other lanes' conversions and arithmetic lie
    // between), the next pair's lower section what the upper one gave a step
    // before. With the number of pairs fixed, states and results stay in
    // registers.
    template <int numPairs, bool stereo>
    void runPairs (Chain& chain, const CascadePacking& packing, int numStages, float* frames, int numFrames) noexcept
    {
        constexpr int all = stereo ? 0xf : 0x5;
        constexpr int lowerOnly = stereo ? 0x3 : 0x1;
        constexpr int upperOnly = stereo ? 0xc : 0x4;

        // The second states stay in memory: they are needed late in the next
        // step, and the registers are better spent on the first states and
        // the results.
        __m256d s1[(size_t) numPairs];
        // last[p + 1]: pair p's result of the step before, before[p + 1] of the one before that;
        // the upper half of last[0] is the frame coming in.
        __m128 last[(size_t) numPairs + 1], before[(size_t) numPairs + 1];

#pragma GCC unroll 8
        for (int p = 0; p < numPairs; ++p)
        {
            s1[p] = chain.pairs[p].s1;
        }

#pragma GCC unroll 9
        for (int p = 0; p <= numPairs; ++p)
            last[p] = before[p] = _mm_setzero_ps();

        const bool lastIsUpper = numStages % 2 == 0;
        const int lastLag = 3 * (numPairs - 1) + (lastIsUpper ? 2 : 0);
        const int steps = numFrames + lastLag;

        // checkStart: a section may not have reached the chunk's first frame
        // yet; checkEnd: it may be past its last. A step that needs neither
        // check runs every section.
        const auto step = [&](int s, bool checkStart, bool checkEnd) __attribute__ ((always_inline))
        {
            last[0] = ! checkEnd || s < numFrames ? _mm_castpd_ps (_mm_loaddup_pd (reinterpret_cast<const double*> (frames + 2 * s))) : last[0];

            // From the last pair down, so each reads its input before the pair below replaces it.
#pragma GCC unroll 8
            for (int p = numPairs - 1; p >= 0; --p)
            {
                const int frame = s - 3 * p;
                const __m128 y = _mm_shuffle_ps (last[p], before[p + 1], _MM_SHUFFLE (1, 0, 3, 2));
                auto& q = chain.pairs[p];
                const auto& c = packing.lanes[p];
                before[p + 1] = last[p + 1];

                if (! checkStart && ! checkEnd)
                {
                    last[p + 1] = runPair<all> (q, c, s1[p], y, frame);
                    continue;
                }

                const bool lowerRuns = (! checkStart || frame >= 0) && (! checkEnd || frame < numFrames);
                const bool upperRuns = (! checkStart || frame >= 2) && (! checkEnd || frame < numFrames + 2);

                if (lowerRuns && upperRuns)
                    last[p + 1] = runPair<all> (q, c, s1[p], y, frame);
                else if (lowerRuns)
                    last[p + 1] = runPair<lowerOnly> (q, c, s1[p], y, frame);
                else if (upperRuns)
                    last[p + 1] = runPair<upperOnly> (q, c, s1[p], y, frame);
            }

            if (! checkStart || s >= lastLag)
            {
                auto* out = reinterpret_cast<__m64*> (frames + 2 * (s - lastLag));

                if (lastIsUpper)
                    _mm_storeh_pi (out, last[numPairs]);
                else
                    _mm_storel_pi (out, last[numPairs]);
            }
        };

        // From step 3 numPairs - 1 to numFrames - 1 every section has a frame of the chunk.
        constexpr int fill = 3 * numPairs - 1;

        if (numFrames >= fill)
        {
            // The usual chunk: fill and drain have fixed lengths, and unrolled
            // every step knows at compile time which sections run.
#pragma GCC unroll 32
            for (int s = 0; s < fill; ++s)
                step (s, true, false);

            for (int s = fill; s < numFrames; ++s)
                step (s, false, false);

            const auto drain = [&](auto length) __attribute__ ((always_inline))
            {
#pragma GCC unroll 32
                for (int d = 0; d < decltype (length)::value; ++d)
                    step (numFrames + d, false, true);
            };

            if (lastIsUpper)
                drain (std::integral_constant<int, fill> {});
            else
                drain (std::integral_constant<int, fill - 2> {});
        }
        else
        {
            // A chunk shorter than the fill: every step checks both bounds.
            for (int s = 0; s < steps; ++s)
                step (s, true, true);
        }

#pragma GCC unroll 8
        for (int p = 0; p < numPairs; ++p)
        {
            chain.pairs[p].s1 = s1[p];
        }
    }

    template <bool stereo>
    void runChain (Chain& chain, const CascadePacking& packing, int numPairs, int numStages, float* frames, int numFrames) noexcept
    {
        switch (numPairs)
        {
            case 1:
                runPairs<1, stereo> (chain, packing, numStages, frames, numFrames);
                break;
            case 2:
                runPairs<2, stereo> (chain, packing, numStages, frames, numFrames);
                break;
            case 3:
                runPairs<3, stereo> (chain, packing, numStages, frames, numFrames);
                break;
            case 4:
                runPairs<4, stereo> (chain, packing, numStages, frames, numFrames);
                break;
            case 5:
                runPairs<5, stereo> (chain, packing, numStages, frames, numFrames);
                break;
            case 6:
                runPairs<6, stereo> (chain, packing, numStages, frames, numFrames);
                break;
            case 7:
                runPairs<7, stereo> (chain, packing, numStages, frames, numFrames);
                break;
            default:
                runPairs<8, stereo> (chain, packing, numStages, frames, numFrames);
                break;
        }
    }

    bool isPacked (const CascadePacking& packing, int k, const StereoSection& section) noexcept
    {
        return packing.sections[k] == &section && packing.designs[k] == section.designs;
    }

    // Packs again only the pairs with a section that is new in its place or was redesigned.
    void updatePacking (CascadePacking& packing, const CascadeStage* stages, int numStages) noexcept
    {
        const bool sameLength = packing.numStages == numStages;
        packing.numStages = numStages;

        for (int p = 0; p < (numStages + 1) / 2; ++p)
        {
            const auto& a = *stages[2 * p].section;
            const auto* b = 2 * p + 1 < numStages ? stages[2 * p + 1].section : nullptr;

            if (sameLength && isPacked (packing, 2 * p, a) && (b == nullptr || isPacked (packing, 2 * p + 1, *b)))
                continue;

            auto& c = packing.lanes[p];
            _mm256_store_pd (c[0], joinLanes (a.b0, b != nullptr ? b->b0 : zeros));
            _mm256_store_pd (c[1], joinLanes (a.b1, b != nullptr ? b->b1 : zeros));
            _mm256_store_pd (c[2], joinLanes (a.b2, b != nullptr ? b->b2 : zeros));
            _mm256_store_pd (c[3], joinLanes (a.a1, b != nullptr ? b->a1 : zeros));
            _mm256_store_pd (c[4], joinLanes (a.a2, b != nullptr ? b->a2 : zeros));

            packing.sections[2 * p] = &a;
            packing.designs[2 * p] = a.designs;

            if (b != nullptr)
            {
                packing.sections[2 * p + 1] = b;
                packing.designs[2 * p + 1] = b->designs;
            }
        }
    }
} // namespace

bool runSectionCascadeAvx (const CascadeStage* stages, int numStages, float* frames, int numFrames, int numChannels, CascadePacking* packing) noexcept
{
    static_assert (maxPairs == 8, "runChain covers one to eight pairs");

    if (numStages < 1 || numStages > maxCascadeStages || numFrames < 1 || numFrames > maxCascadeFrames)
        return false;

    for (int k = 0; k < numStages; ++k)
        if (stages[k].modes != nullptr || ! (stages[k].mode == StageMode::replace || stages[k].mode == StageMode::mix))
            return false;

    CascadePacking local;

    if (packing == nullptr)
        packing = &local;

    updatePacking (*packing, stages, numStages);

    Chain chain;
    const int numPairs = (numStages + 1) / 2;

    for (int p = 0; p < numPairs; ++p)
    {
        auto& q = chain.pairs[p];
        const auto& lower = stages[2 * p];
        const auto* upper = 2 * p + 1 < numStages ? &stages[2 * p + 1] : nullptr;
        const auto& a = *lower.section;

        q.s1 = joinLanes (a.s1, upper != nullptr ? upper->section->s1 : zeros);
        q.s2 = joinLanes (a.s2, upper != nullptr ? upper->section->s2 : zeros);

        const bool lowerMixes = lower.mode == StageMode::mix;
        const bool upperMixes = upper != nullptr && upper->mode == StageMode::mix;
        q.mixLanes = _mm_castsi128_ps (_mm_set_epi32 (upperMixes ? -1 : 0, upperMixes ? -1 : 0, lowerMixes ? -1 : 0, lowerMixes ? -1 : 0));

        if (! lowerMixes && ! upperMixes)
        {
            q.kind = replaces;
            q.weight = _mm_set1_ps (1.0f);
            continue;
        }

        const bool lowerHolds = ! lowerMixes || sameBitsThroughout (lower.weights, numFrames);
        const bool upperHolds = ! upperMixes || sameBitsThroughout (upper->weights, numFrames);

        if (lowerHolds && upperHolds)
        {
            const float w0 = lowerMixes ? lower.weights[0] : 1.0f;
            const float w1 = upperMixes ? upper->weights[0] : 1.0f;
            q.kind = mixesConstant;
            q.weight = _mm_set_ps (w1, w1, w0, w0);
            continue;
        }

        q.kind = mixesPerFrame;
        q.lowerWeights = lowerMixes ? paddedWeights (chain.weights[2 * p], lower.weights, numFrames) : ones + weightMargin;
        q.upperWeights = upperMixes ? paddedWeights (chain.weights[2 * p + 1], upper->weights, numFrames) : ones + weightMargin;
    }

    if (numChannels > 1)
        runChain<true> (chain, *packing, numPairs, numStages, frames, numFrames);
    else
        runChain<false> (chain, *packing, numPairs, numStages, frames, numFrames);

    for (int p = 0; p < numPairs; ++p)
    {
        const auto& q = chain.pairs[p];
        auto& a = *stages[2 * p].section;
        _mm_store_pd (a.s1, _mm256_castpd256_pd128 (q.s1));
        _mm_store_pd (a.s2, _mm256_castpd256_pd128 (q.s2));

        if (2 * p + 1 < numStages)
        {
            auto& b = *stages[2 * p + 1].section;
            _mm_store_pd (b.s1, _mm256_extractf128_pd (q.s1, 1));
            _mm_store_pd (b.s2, _mm256_extractf128_pd (q.s2, 1));
        }
    }

    return true;
}
} // namespace vk05
