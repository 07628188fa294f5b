#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

/** Per-chunk values of the audio path that only change with the sample rate
    or a parameter, kept so that a chunk does not call the maths library for
    them again. Each gives exactly the value of the call it replaces.
    Audio thread only.
*/
namespace vk05
{
/** One value per sample of a chunk. A value that holds for a whole chunk is
    written once and then kept for as long as it holds.
*/
struct ChunkValues
{
    float values[16];

    void fill (float v) noexcept
    {
        if (! (v == constant && std::signbit (v) == std::signbit (constant)))
        {
            std::fill (std::begin (values), std::end (values), v);
            constant = v;
        }
    }

    /** Before the values are written one by one. */
    float* perSample() noexcept
    {
        constant = std::numeric_limits<float>::quiet_NaN();
        return values;
    }

    operator const float*() const noexcept { return values; }

private:
    float constant = std::numeric_limits<float>::quiet_NaN();
};

/** std::pow (coeff, n) for the chunk lengths 0..16; any other n is computed. */
class ChunkPowers
{
public:
    double of (double coeff, int n) noexcept
    {
        if (n < 0 || n >= (int) powers.size())
            return std::pow (coeff, (double) n);

        if (! (coeff == cachedCoeff))
        {
            cachedCoeff = coeff;

            for (size_t i = 0; i < powers.size(); ++i)
                powers[i] = std::pow (coeff, (double) i);
        }

        return powers[(size_t) n];
    }

private:
    double cachedCoeff = std::numeric_limits<double>::quiet_NaN();
    std::array<double, 17> powers {};
};

/** The dynamic amount's glide over a chunk of n samples (1.5 ms), as a float. */
class ChunkGlide
{
public:
    float of (double sampleRate, int n) noexcept
    {
        if (n < 1 || n >= (int) glides.size())
            return compute (sampleRate, n);

        if (! (sampleRate == cachedRate))
        {
            cachedRate = sampleRate;

            for (size_t i = 1; i < glides.size(); ++i)
                glides[i] = compute (sampleRate, (int) i);
        }

        return glides[(size_t) n];
    }

private:
    static float compute (double sampleRate, int n) noexcept { return (float) std::exp (-std::max (n, 1) / (sampleRate * 0.0015)); }

    double cachedRate = std::numeric_limits<double>::quiet_NaN();
    std::array<float, 17> glides {};
};

/** log2 of a parameter's value, computed again only when the value changes. */
class CachedLog2
{
public:
    double of (float value) noexcept
    {
        if (! (value == cachedValue))
        {
            cachedValue = value;
            result = std::log2 ((double) value);
        }

        return result;
    }

private:
    float cachedValue = std::numeric_limits<float>::quiet_NaN();
    double result = 0.0;
};
} // namespace vk05
