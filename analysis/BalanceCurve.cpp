/*
 * Holds a fixed table of level against frequency and reads it at any frequency. The lookup answers
 * the ends first, then finds the two rows around the request and blends all three dB columns with
 * one log-frequency weight.
 */
#include "analysis/BalanceCurve.h"

#include <cmath>

namespace velk
{
// Rows must stay in strictly rising frequency: the search walks up from the first row, and two
// equal neighbours would make the interpolation divide by zero.
const std::array<BalancePoint, 55> balanceCurve { {
    { 31.0f, -20.6f, 4.2f, 4.5f },
    { 35.0f, -18.4f, 4.6f, 4.0f },
    { 39.0f, -15.0f, 4.8f, 4.8f },
    { 44.0f, -11.8f, 4.7f, 5.7f },
    { 50.0f, -9.2f, 4.4f, 5.6f },
    { 56.0f, -7.2f, 4.4f, 4.7f },
    { 62.0f, -5.8f, 4.5f, 3.3f },
    { 70.0f, -5.2f, 3.7f, 3.4f },
    { 79.0f, -4.8f, 2.4f, 4.2f },
    { 88.0f, -4.2f, 2.0f, 4.0f },
    { 99.0f, -3.8f, 1.8f, 3.8f },
    { 111.0f, -3.6f, 2.1f, 4.1f },
    { 125.0f, -2.8f, 2.8f, 4.0f },
    { 140.0f, -2.0f, 3.2f, 3.3f },
    { 157.0f, -1.3f, 3.2f, 2.8f },
    { 177.0f, -0.8f, 3.2f, 2.5f },
    { 198.0f, -0.9f, 3.1f, 2.2f },
    { 223.0f, -1.2f, 3.3f, 1.6f },
    { 250.0f, -1.5f, 3.9f, 1.5f },
    { 281.0f, -1.9f, 3.9f, 2.0f },
    { 315.0f, -2.3f, 3.3f, 2.1f },
    { 354.0f, -2.3f, 2.9f, 2.2f },
    { 397.0f, -1.7f, 3.1f, 2.6f },
    { 445.0f, -1.2f, 3.6f, 2.5f },
    { 500.0f, -1.0f, 4.2f, 2.0f },
    { 561.0f, -0.8f, 4.2f, 2.0f },
    { 630.0f, -0.4f, 3.6f, 2.1f },
    { 707.0f, -0.1f, 2.8f, 2.2f },
    { 794.0f, 0.2f, 2.4f, 2.2f },
    { 891.0f, 0.0f, 2.2f, 2.2f },
    { 1000.0f, -0.1f, 2.0f, 2.2f },
    { 1122.0f, 0.3f, 2.2f, 2.1f },
    { 1260.0f, 0.9f, 2.1f, 1.9f },
    { 1414.0f, 1.4f, 1.8f, 1.8f },
    { 1587.0f, 1.9f, 1.6f, 1.9f },
    { 1782.0f, 2.3f, 1.7f, 2.1f },
    { 2000.0f, 2.8f, 2.1f, 2.4f },
    { 2245.0f, 3.2f, 2.1f, 3.1f },
    { 2520.0f, 3.5f, 2.0f, 3.7f },
    { 2828.0f, 3.6f, 2.1f, 3.8f },
    { 3175.0f, 3.4f, 2.2f, 3.5f },
    { 3564.0f, 3.0f, 2.1f, 3.3f },
    { 4000.0f, 2.3f, 2.0f, 3.4f },
    { 4490.0f, 1.5f, 2.0f, 3.5f },
    { 5040.0f, 0.5f, 2.4f, 3.9f },
    { 5657.0f, -0.5f, 2.7f, 4.2f },
    { 6350.0f, -1.4f, 2.9f, 4.0f },
    { 7127.0f, -2.1f, 2.8f, 3.8f },
    { 8000.0f, -2.6f, 2.3f, 3.6f },
    { 8980.0f, -3.0f, 2.0f, 3.6f },
    { 10079.0f, -3.3f, 2.1f, 3.4f },
    { 11314.0f, -4.1f, 2.4f, 3.1f },
    { 12699.0f, -6.3f, 2.7f, 4.1f },
    { 14254.0f, -9.1f, 2.9f, 5.9f },
    { 16000.0f, -10.4f, 3.0f, 6.8f },
} };

BalancePoint lookupBalanceCurve (float hz) noexcept
{
    const auto& first = balanceCurve.front();
    const auto& last = balanceCurve.back();

    // NaN reads as the bottom of the range.
    if (! (hz > first.hz))
        return first;

    // The end rows come back with their own hz, so a request for 18000 returns 16000 in that
    // field.
    if (hz >= last.hz)
        return last;

    size_t b = 0;

    // Needs no bounds check, because hz is below the last row here. It stops with lo.hz < hz <=
    // hi.hz.
    while (balanceCurve[b + 1].hz < hz)
        ++b;

    const auto& lo = balanceCurve[b];
    const auto& hi = balanceCurve[b + 1];

    // An exact hit returns the stored row, free of rounding.
    if (hz == hi.hz)
        return hi;

    // At 2119 Hz, the geometric middle of 2000 and 2245, t is about 0.5, so the mean is 3.0 dB and
    // the upper spread 2.75 dB.
    const float t = (float) (std::log2 ((double) hz / lo.hz) / std::log2 ((double) hi.hz / lo.hz));
    const auto lerp = [t] (float a, float c)
    { return a + t * (c - a); };

    return { hz, lerp (lo.meanDb, hi.meanDb), lerp (lo.spreadBelowDb, hi.spreadBelowDb), lerp (lo.spreadAboveDb, hi.spreadAboveDb) };
}
} // namespace velk
