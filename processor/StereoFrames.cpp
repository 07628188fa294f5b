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

    // The largest of peak and v's lanes, compared as juce::jmax (peak, lane) compares them.
    float largestOfFour (__m128 v, float peak) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            const float l = _mm_cvtss_f32 (v);
            peak = peak < l ? l : peak;
            v = _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 3, 2, 1));
        }

        return peak;
    }
    // Input frames with non-finite samples zeroed, and the same after the clamp and the gain.
    struct HeardFrames
    {
        __m128 x, y;
    };
} // namespace

bool readStereoInput (const float* left, const float* right, int numFrames, const float* gains, float limit, float* dry, float* level, float* frames, float& peak) noexcept
{
    const __m128 lower = _mm_set1_ps (-limit), upper = _mm_set1_ps (limit);
    const __m128i minusZero = _mm_set1_epi32 ((int) 0x80000000);
    __m128 peaks = _mm_setzero_ps();
    __m128i negativeZeros = _mm_setzero_si128();

    // x holds whole frames (left, right, ...); g each frame's gain on both lanes.
    const auto read = [&] (__m128 x, __m128 g) noexcept
    {
        x = _mm_andnot_ps (notFinite (x), x);

        // In this operand order min and max behave as jlimit (-limit, limit, x).
        const __m128 heard = _mm_max_ps (lower, _mm_min_ps (upper, x));
        const __m128 y = _mm_mul_ps (heard, g);
        peaks = raise (peaks, magnitude (y));
        negativeZeros = _mm_or_si128 (negativeZeros, _mm_cmpeq_epi32 (_mm_castps_si128 (y), minusZero));
        return HeardFrames { x, y };
    };

    int j = 0;

    // Four frames at a time, two to a register.
    for (; j + 4 <= numFrames; j += 4)
    {
        const __m128 l = _mm_loadu_ps (left + j), r = _mm_loadu_ps (right + j), g = _mm_loadu_ps (gains + j);
        const auto [x0, y0] = read (_mm_unpacklo_ps (l, r), _mm_unpacklo_ps (g, g));
        const auto [x1, y1] = read (_mm_unpackhi_ps (l, r), _mm_unpackhi_ps (g, g));

        _mm_storeu_ps (dry + 2 * j, x0);
        _mm_storeu_ps (dry + 2 * j + 4, x1);
        _mm_storeu_ps (level + 2 * j, y0);
        _mm_storeu_ps (level + 2 * j + 4, y1);
        _mm_storeu_ps (frames + 2 * j, y0);
        _mm_storeu_ps (frames + 2 * j + 4, y1);
    }

    // The rest one frame at a time; the upper lanes hold +0 and change nothing.
    for (; j < numFrames; ++j)
    {
        const auto [x, y] = read (loadPair (left + j, right + j), _mm_unpacklo_ps (_mm_load_ss (gains + j), _mm_load_ss (gains + j)));
        storeFrame (dry + 2 * j, x);
        storeFrame (level + 2 * j, y);
        storeFrame (frames + 2 * j, y);
    }

    peak = largestOfFour (peaks, peak);
    return _mm_movemask_ps (_mm_castsi128_ps (negativeZeros)) != 0;
}

bool writeStereoOutput (const float* frames, const float* dry, const float* level, int numFrames, const float* outGains, const float* compareGains, const float* compareRamps, const float* bypasses, float* left, float* right, float* sums, int numSums, float& peak) noexcept
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
    __m128 peaks = _mm_setzero_ps();
    int broken = 0;

    // Two frames (left, right, left, right) from frame j; spread takes two per-frame values onto both lanes of their frames.
    const auto write = [&] (int j, __m128 y, __m128 x, const float* levelFrames, __m128 outGain, __m128 compareGain, __m128 compareRamp, __m128 bypass, bool twoFrames) noexcept
    {
        y = _mm_mul_ps (y, outGain);
        const __m128 bad = notFinite (y);
        broken |= _mm_movemask_ps (bad);
        y = _mm_andnot_ps (bad, y);

        if (j < numSums)
        {
            // (0 + left) + right of both frames, in lanes 0 and 1.
            const __m128 both = _mm_add_ps (_mm_add_ps (zero, _mm_shuffle_ps (y, y, _MM_SHUFFLE (2, 0, 2, 0))), _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 1, 3, 1)));
            _mm_store_ss (sums + j, both);

            if (twoFrames && j + 1 < numSums)
                _mm_store_ss (sums + j + 1, _mm_shuffle_ps (both, both, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        const __m128 comparing = _mm_cmpgt_ps (compareRamp, zero);

        if (_mm_movemask_ps (comparing) != 0)
        {
            const __m128 matched = _mm_mul_ps (twoFrames ? _mm_loadu_ps (levelFrames) : loadFrame (levelFrames), compareGain);
            const __m128 towards = _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (matched, y), compareRamp));
            y = _mm_or_ps (_mm_and_ps (comparing, towards), _mm_andnot_ps (comparing, y));
        }

        // y + (x - y) x 1 can differ from x in the last bit: full bypass is exact.
        const __m128 full = _mm_cmpge_ps (bypass, one);
        const __m128 faded = _mm_add_ps (y, _mm_mul_ps (_mm_sub_ps (x, y), bypass));
        const __m128 out = _mm_or_ps (_mm_and_ps (full, x), _mm_andnot_ps (full, faded));
        peaks = raise (peaks, magnitude (out));
        return out;
    };

    int j = 0;

    // Four frames at a time, two to a register, written back as four lefts and four rights.
    for (; j + 4 <= numFrames; j += 4)
    {
        const __m128 og = _mm_loadu_ps (outGains + j), cg = _mm_loadu_ps (compareGains + j);
        const __m128 cr = _mm_loadu_ps (compareRamps + j), b = _mm_loadu_ps (bypasses + j);
        const __m128 out0 = write (j, _mm_loadu_ps (frames + 2 * j), _mm_loadu_ps (dry + 2 * j), level + 2 * j, _mm_unpacklo_ps (og, og), _mm_unpacklo_ps (cg, cg), _mm_unpacklo_ps (cr, cr), _mm_unpacklo_ps (b, b), true);
        const __m128 out1 = write (j + 2, _mm_loadu_ps (frames + 2 * j + 4), _mm_loadu_ps (dry + 2 * j + 4), level + 2 * j + 4, _mm_unpackhi_ps (og, og), _mm_unpackhi_ps (cg, cg), _mm_unpackhi_ps (cr, cr), _mm_unpackhi_ps (b, b), true);
        _mm_storeu_ps (left + j, _mm_shuffle_ps (out0, out1, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right + j, _mm_shuffle_ps (out0, out1, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    // The rest one frame at a time: the upper lanes are +0 with no compare and no bypass, and go nowhere.
    for (; j < numFrames; ++j)
    {
        const auto frameValue = [j] (const float* values) noexcept
        { return _mm_unpacklo_ps (_mm_load_ss (values + j), _mm_load_ss (values + j)); };

        const __m128 out = write (j, loadFrame (frames + 2 * j), loadFrame (dry + 2 * j), level + 2 * j, frameValue (outGains), frameValue (compareGains), frameValue (compareRamps), frameValue (bypasses), false);
        _mm_store_ss (left + j, out);
        _mm_store_ss (right + j, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    peak = largestOfFour (peaks, peak);
    return broken != 0;
}
} // namespace vk05
