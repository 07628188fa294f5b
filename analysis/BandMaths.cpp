/*
 * Rounds gains, interpolates quantiles and measures how far a band stands out, each from its
 * arguments alone.
 */
#include "analysis/BandMaths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velk
{
float roundToHalf (float db) noexcept
{
    // For example, -2.3 becomes -4.6, rounds to -5 and returns -2.5.
    return std::round (db * 2.0f) * 0.5f;
}

float quantileOfSorted (const std::vector<float>& sorted, double x) noexcept
{
    if (sorted.empty())
        return 0.0f;

    const auto b = (double) (sorted.size() - 1) * x;
    const auto i = (size_t) std::floor (b);

    // At x = 1 the last value has no right neighbour to blend with.
    if (i + 1 >= sorted.size())
        return sorted[sorted.size() - 1];

    // Four values at x = 0.5 give b = 1.5, halfway between the second and third.
    return (float) (sorted[i] + (b - (double) i) * (sorted[i + 1] - sorted[i]));
}

float neighbourProminence (const float* levels, int bandCount, int band, float whenTooFew) noexcept
{
    double sum = 0.0;
    int count = 0;

    // At band 0 only the upper side is left, at most nine bands.
    for (int j = std::max (0, band - 12); j <= std::min (bandCount - 1, band + 12); ++j)
    {
        if (std::abs (j - band) > 3)
        {
            sum += levels[j];
            ++count;
        }
    }

    return count < 4 ? whenTooFew : (float) (levels[band] - sum / count);
}
} // namespace velk
