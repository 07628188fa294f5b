#include "processor/StereoFrames.h"

#include <emmintrin.h>

namespace vk05
{
namespace
{
    __m128 loadPair (const float* left, const float* right) noexcept
    {
        return _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
    }

    __m128 loadFrame (const float* frame) noexcept
    {
        return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (frame)));
    }

    void storeFrame (float* frame, __m128 v) noexcept
    {
        _mm_store_sd (reinterpret_cast<double*> (frame), _mm_castps_pd (v));
    }

    // All ones in the lanes that hold an infinity or a NaN.
    __m128 notFinite (__m128 v) noexcept
    {
        const __m128i exponent = _mm_set1_epi32 (0x7f800000);
        return _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (v), exponent), exponent));
    }

    __m128 magnitude (__m128 v) noexcept
    {
        return _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    }

    // max (peak, v) with the operands as juce::jmax (peak, v) compares them.
    __m128 raise (__m128 peak, __m128 v) noexcept
    {
        return _mm_max_ps (v, peak);
    }

    float lane (__m128 v, int index) noexcept
    {
        return _mm_cvtss_f32 (index == 0 ? v : _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    float largestOfTwo (__m128 v, float peak) noexcept
    {
        const float l = lane (v, 0), r = lane (v, 1);
        peak = peak < l ? l : peak;
        return peak < r ? r : peak;
    }
} // namespace

bool readStereoInput (const float* left, const float* right, int numFrames, const float* gains, float limit, float* dry, float* level, float* frames, float& peak) noexcept
{
    const __m128 lower = _mm_set1_ps (-limit), upper = _mm_set1_ps (limit);
    __m128 peaks = _mm_setzero_ps();
    __m128i negativeZeros = _mm_setzero_si128();

    for (int j = 0; j < numFrames; ++j)
    {
        __m128 x = loadPair (left + j, right + j);
        x = _mm_andnot_ps (notFinite (x), x);

        // In this operand order min and max behave as jlimit (-limit, limit, x).
        const __m128 heard = _mm_max_ps (lower, _mm_min_ps (upper, x));
        const __m128 y = _mm_mul_ps (heard, _mm_set1_ps (gains[j]));

        storeFrame (dry + 2 * j, x);
        storeFrame (level + 2 * j, y);
        storeFrame (frames + 2 * j, y);
        peaks = raise (peaks, magnitude (y));
        negativeZeros = _mm_or_si128 (negativeZeros, _mm_cmpeq_epi32 (_mm_castps_si128 (y), _mm_set1_epi32 ((int) 0x80000000)));
    }

    peak = largestOfTwo (peaks, peak);
    return (_mm_movemask_ps (_mm_castsi128_ps (negativeZeros)) & 3) != 0;
}

bool writeStereoOutput (const float* frames, const float* dry, const float* level, int numFrames, const float* outGains, const float* compareGains, const float* compareRamps, const float* bypasses, float* left, float* right, float* sums, int numSums, float& peak) noexcept
{
    __m128 peaks = _mm_setzero_ps();
    int broken = 0;

    for (int j = 0; j < numFrames; ++j)
    {
        __m128 y = _mm_mul_ps (loadFrame (frames + 2 * j), _mm_set1_ps (outGains[j]));
        const __m128 bad = notFinite (y);
        broken |= _mm_movemask_ps (bad);
        y = _mm_andnot_ps (bad, y);

        if (j < numSums)
            sums[j] = (0.0f + lane (y, 0)) + lane (y, 1);

        if (compareRamps[j] > 0.0f)
        {
            const __m128 matched = _mm_mul_ps (loadFrame (level + 2 * j), _mm_set1_ps (compareGains[j]));
            y = _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (matched, y), _mm_set1_ps (compareRamps[j])));
        }

        const __m128 x = loadFrame (dry + 2 * j);
        const __m128 out = bypasses[j] >= 1.0f ? x : _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (x, y), _mm_set1_ps (bypasses[j])));

        _mm_store_ss (left + j, out);
        _mm_store_ss (right + j, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        peaks = raise (peaks, magnitude (out));
    }

    peak = largestOfTwo (peaks, peak);
    return (broken & 3) != 0;
}
} // namespace vk05
