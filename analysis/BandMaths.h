#pragma once

#include <vector>

/** Small numeric helpers that the Insights rules and the reference measurement
    share. Pure functions, no allocation, any thread.
*/
namespace velk
{
/** A gain rounded to the nearest half decibel (halves away from zero). */
float roundToHalf (float db) noexcept;

/** The quantile x (0 to 1) of values sorted in ascending order, linear
    between neighbours; 0 when there are none.
*/
float quantileOfSorted (const std::vector<float>& sorted, double x) noexcept;

/** How far a band's level stands above the mean of the bands 4 to 12 away
    on either side (those within 0 to bandCount - 1); whenTooFew when fewer
    than four such bands exist.
*/
float neighbourProminence (const float* levels, int bandCount, int band, float whenTooFew) noexcept;
} // namespace velk
