// Built with AVX: nothing here may run before the CPU was asked (see
// cascadeKernelIsAvailable). Everything but the entry point has internal
// linkage and no inline function of a shared header is called, so no AVX
// code can stand in for code the SSE2 build also emits.
#include "processor/SectionCascade.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace vk05
{
namespace
{
    constexpr int maxPairs = (maxCascadeStages + 1) / 2;
    static_assert (maxPairs == 8, "runChain covers one to eight pairs");

    // How a pair of sections treats its two results.
    enum PairKind
    {
        replaceBoth, // both sections replace the sample
        mixConstant, // some mix, with weights that hold for the chunk
        mixPerFrame  // some mix, with a weight per frame
    };

    // Sections 2p and 2p + 1 of the chain in four double lanes: left and right
    // of the first, then left and right of the second.
    struct alignas (32) Pair
    {
        __m256d b0, b1, b2, a1, a2, s1, s2;
        __m128 weight;                     // mixConstant: the lanes' weights
        __m128 mixLanes;                   // all ones in the lanes whose section mixes
        const float* lowWeights = nullptr; // mixPerFrame: indices -1 .. numFrames are readable
        const float* highWeights = nullptr;
        int kind = replaceBoth;
    };

    struct Chain
    {
        Pair pairs[maxPairs];
        alignas (16) float weights[maxCascadeStages][maxCascadeFrames + 2];
    };

    alignas (16) const double identityB0[2] { 1.0, 1.0 };
    alignas (16) const double zeros[2] { 0.0, 0.0 };
    const float ones[maxCascadeFrames + 2] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };

    __m256d joinLanes (const double* low, const double* high) noexcept
    {
        return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_load_pd (low)), _mm_load_pd (high), 1);
    }

    bool sameBitsThroughout (const float* values, int numFrames) noexcept
    {
        uint32_t first = 0;
        std::memcpy (&first, values, sizeof (first));

        for (int j = 1; j < numFrames; ++j)
        {
            uint32_t v = 0;
            std::memcpy (&v, values + j, sizeof (v));

            if (v != first)
                return false;
        }

        return true;
    }

    // The weights of a stage with one sample of margin either side, so that a
    // pair's lane that is not in use this step still reads inside the array.
    const float* paddedWeights (float* padded, const float* weights, int numFrames) noexcept
    {
        padded[0] = weights[0];

        for (int j = 0; j < numFrames; ++j)
            padded[j + 1] = weights[j];

        padded[numFrames + 1] = weights[numFrames - 1];
        return padded + 1;
    }

    // One step of both sections: the transposed direct form II of
    // Biquad::processSample on every lane, then the float crossfade of the
    // mixing lanes. Lanes outside keepMask keep their states.
    template <int keepMask>
    __attribute__ ((always_inline)) inline __m128 runPair (const Pair& q, __m256d& s1, __m256d& s2, __m128 y, int low) noexcept
    {
        const __m256d x = _mm256_cvtps_pd (y);
        const __m256d out = _mm256_add_pd (_mm256_mul_pd (q.b0, x), s1);
        const __m256d next1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (q.b1, x), _mm256_mul_pd (q.a1, out)), s2);
        const __m256d next2 = _mm256_sub_pd (_mm256_mul_pd (q.b2, x), _mm256_mul_pd (q.a2, out));

        if constexpr (keepMask == 0xf)
        {
            s1 = next1;
            s2 = next2;
        }
        else
        {
            s1 = _mm256_blend_pd (s1, next1, keepMask);
            s2 = _mm256_blend_pd (s2, next2, keepMask);
        }

        __m128 t = _mm256_cvtpd_ps (out);

        if (q.kind != replaceBoth)
        {
            // Weights of frame low for the first section and low - 1 for the second, each on both channels.
            const __m128 w = q.kind == mixConstant
                                 ? q.weight
                                 : _mm_moveldup_ps (_mm_insert_ps (_mm_load_ss (q.lowWeights + low), _mm_load_ss (q.highWeights + low - 1), 0x20));
            const __m128 mixed = _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (t, y), w));
            t = _mm_blendv_ps (t, mixed, q.mixLanes);
        }

        return t;
    }

    // Step s: pair p runs section 2p on frame s - 2p and section 2p + 1 on
    // frame s - 2p - 1, so every section sees its frames in order, one step
    // behind the section before it. outs[p + 1] holds pair p's last result;
    // its upper half goes on into pair p + 1, its lower half into its own
    // second section. The upper half of outs[0] is the frame coming in.
    // With the number of pairs fixed, states and results stay in registers.
    template <int numPairs, bool stereo>
    void runPairs (Chain& chain, int numStages, float* frames, int numFrames) noexcept
    {
        constexpr int all = stereo ? 0xf : 0x5;
        constexpr int firstOnly = stereo ? 0x3 : 0x1;
        constexpr int secondOnly = stereo ? 0xc : 0x4;

        __m256d s1[numPairs], s2[numPairs];
        __m128 outs[numPairs + 1];

#pragma GCC unroll 8
        for (int p = 0; p < numPairs; ++p)
        {
            s1[p] = chain.pairs[p].s1;
            s2[p] = chain.pairs[p].s2;
        }

#pragma GCC unroll 9
        for (int p = 0; p <= numPairs; ++p)
            outs[p] = _mm_setzero_ps();

        const int steps = numFrames + numStages - 1;
        const bool lastIsSecond = numStages % 2 == 0;

        // Every pair has both its sections on frames of the chunk from step
        // 2 numPairs - 1 to step numFrames - 1; before and after, some pairs
        // fill or drain.
        const int steadyFrom = 2 * numPairs - 1, steadyTo = numFrames;

        const auto output = [&](int step) __attribute__ ((always_inline))
        {
            if (step >= numStages - 1)
            {
                auto* frame = reinterpret_cast<__m64*> (frames + 2 * (step - numStages + 1));

                if (lastIsSecond)
                    _mm_storeh_pi (frame, outs[numPairs]);
                else
                    _mm_storel_pi (frame, outs[numPairs]);
            }
        };

        const auto edgeStep = [&](int step) __attribute__ ((always_inline))
        {
            if (step < numFrames)
                outs[0] = _mm_castpd_ps (_mm_loaddup_pd (reinterpret_cast<const double*> (frames + 2 * step)));

#pragma GCC unroll 8
            for (int p = numPairs - 1; p >= 0; --p)
            {
                const int low = step - 2 * p;

                if (low < 0 || low > numFrames)
                    continue;

                const __m128 y = _mm_shuffle_ps (outs[p], outs[p + 1], _MM_SHUFFLE (1, 0, 3, 2));
                const auto& q = chain.pairs[p];

                if (low == 0)
                    outs[p + 1] = runPair<firstOnly> (q, s1[p], s2[p], y, low);
                else if (low == numFrames)
                    outs[p + 1] = runPair<secondOnly> (q, s1[p], s2[p], y, low);
                else
                    outs[p + 1] = runPair<all> (q, s1[p], s2[p], y, low);
            }

            output (step);
        };

        int step = 0;

        for (; step < (steadyFrom < steps ? steadyFrom : steps); ++step)
            edgeStep (step);

        for (; step < steadyTo; ++step)
        {
            outs[0] = _mm_castpd_ps (_mm_loaddup_pd (reinterpret_cast<const double*> (frames + 2 * step)));

#pragma GCC unroll 8
            for (int p = numPairs - 1; p >= 0; --p)
            {
                const __m128 y = _mm_shuffle_ps (outs[p], outs[p + 1], _MM_SHUFFLE (1, 0, 3, 2));
                outs[p + 1] = runPair<all> (chain.pairs[p], s1[p], s2[p], y, step - 2 * p);
            }

            output (step);
        }

        for (; step < steps; ++step)
            edgeStep (step);

#pragma GCC unroll 8
        for (int p = 0; p < numPairs; ++p)
        {
            chain.pairs[p].s1 = s1[p];
            chain.pairs[p].s2 = s2[p];
        }
    }

    template <bool stereo>
    void runChain (Chain& chain, int numPairs, int numStages, float* frames, int numFrames) noexcept
    {
        switch (numPairs)
        {
            case 1:
                runPairs<1, stereo> (chain, numStages, frames, numFrames);
                break;
            case 2:
                runPairs<2, stereo> (chain, numStages, frames, numFrames);
                break;
            case 3:
                runPairs<3, stereo> (chain, numStages, frames, numFrames);
                break;
            case 4:
                runPairs<4, stereo> (chain, numStages, frames, numFrames);
                break;
            case 5:
                runPairs<5, stereo> (chain, numStages, frames, numFrames);
                break;
            case 6:
                runPairs<6, stereo> (chain, numStages, frames, numFrames);
                break;
            case 7:
                runPairs<7, stereo> (chain, numStages, frames, numFrames);
                break;
            default:
                runPairs<8, stereo> (chain, numStages, frames, numFrames);
                break;
        }
    }
} // namespace

bool runSectionCascadeAvx (const CascadeStage* stages, int numStages, float* frames, int numFrames, int numChannels) noexcept
{
    if (numFrames > maxCascadeFrames)
        return false;

    for (int k = 0; k < numStages; ++k)
        if (stages[k].modes != nullptr || ! (stages[k].mode == StageMode::replace || stages[k].mode == StageMode::mix))
            return false;

    Chain chain;
    const int numPairs = (numStages + 1) / 2;

    for (int p = 0; p < numPairs; ++p)
    {
        auto& q = chain.pairs[p];
        const auto& first = stages[2 * p];
        const auto* second = 2 * p + 1 < numStages ? &stages[2 * p + 1] : nullptr;
        const auto& a = *first.section;

        // An odd chain ends in an identity section whose states are thrown away.
        q.b0 = joinLanes (a.b0, second != nullptr ? second->section->b0 : identityB0);
        q.b1 = joinLanes (a.b1, second != nullptr ? second->section->b1 : zeros);
        q.b2 = joinLanes (a.b2, second != nullptr ? second->section->b2 : zeros);
        q.a1 = joinLanes (a.a1, second != nullptr ? second->section->a1 : zeros);
        q.a2 = joinLanes (a.a2, second != nullptr ? second->section->a2 : zeros);
        q.s1 = joinLanes (a.s1, second != nullptr ? second->section->s1 : zeros);
        q.s2 = joinLanes (a.s2, second != nullptr ? second->section->s2 : zeros);

        const bool firstMixes = first.mode == StageMode::mix;
        const bool secondMixes = second != nullptr && second->mode == StageMode::mix;
        q.mixLanes = _mm_castsi128_ps (_mm_set_epi32 (secondMixes ? -1 : 0, secondMixes ? -1 : 0, firstMixes ? -1 : 0, firstMixes ? -1 : 0));

        if (! firstMixes && ! secondMixes)
        {
            q.kind = replaceBoth;
            continue;
        }

        const bool firstHolds = ! firstMixes || sameBitsThroughout (first.weights, numFrames);
        const bool secondHolds = ! secondMixes || sameBitsThroughout (second->weights, numFrames);

        if (firstHolds && secondHolds)
        {
            const float w0 = firstMixes ? first.weights[0] : 1.0f;
            const float w1 = secondMixes ? second->weights[0] : 1.0f;
            q.kind = mixConstant;
            q.weight = _mm_set_ps (w1, w1, w0, w0);
            continue;
        }

        q.kind = mixPerFrame;
        q.lowWeights = firstMixes ? paddedWeights (chain.weights[2 * p], first.weights, numFrames) : ones + 1;
        q.highWeights = secondMixes ? paddedWeights (chain.weights[2 * p + 1], second->weights, numFrames) : ones + 1;
    }

    if (numChannels > 1)
        runChain<true> (chain, numPairs, numStages, frames, numFrames);
    else
        runChain<false> (chain, numPairs, numStages, frames, numFrames);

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
