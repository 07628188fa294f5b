/*
 * Holds the frequency points and gain limits of each band and converts parameter values to and
 * from the 0 to 1 range. Gain follows a piecewise linear taper on each side of 0 dB, band
 * frequency is interpolated logarithmically between seven knob points, and the cut filters use two
 * logarithmic segments that meet at 75 Hz. Each conversion has its inverse here, so a change to
 * one side must be made to the other.
 */
#include "processor/BandTable.h"

#include <algorithm>
#include <cmath>

namespace vk05
{
// clang-format off
const BandSpec bandTable[numBands] = {
    { lowShelfKind,  { 40, 60, 80, 104, 150, 220, 330 },          { 40, 60, 80, 104, 150, 220, 330 },          17.8, 17.8, 1.0,  1.0,  "BASS" },
    { bellKind,      { 35, 45, 70, 180, 250, 400, 1000 },         { 35, 48, 70, 180, 255, 400, 1000 },         20.2, 21.4, 0.87, 0.72, "BASS" },
    { bellKind,      { 80, 120, 200, 400, 700, 1200, 2000 },      { 80, 120, 200, 400, 700, 1200, 2000 },      16.3, 16.3, 1.0,  1.0,  "MIDDLE" },
    { bellKind,      { 300, 500, 800, 1500, 2500, 4000, 7000 },   { 300, 500, 800, 1500, 2500, 4000, 7000 },   16.3, 16.3, 1.0,  1.0,  "MIDDLE" },
    { bellKind,      { 500, 700, 1000, 3000, 4000, 6000, 15000 }, { 500, 700, 1060, 3000, 3670, 6200, 15000 }, 16.3, 16.3, 1.0,  1.0,  "TREBLE" },
    { highShelfKind, { 1500, 2200, 3300, 5200, 7000, 9000, 12000 }, { 1500, 2200, 3300, 5200, 7000, 9000, 12000 }, 18.4, 18.4, 1.0, 1.0, "TREBLE" },
};
// clang-format on

namespace
{
    // Fraction of the band's limit at knob positions 0, 0.2 ... 1.0.
    constexpr double taper[6] = { 0.0, 0.212, 0.362, 0.592, 0.899, 1.0 };

    // A non-finite input (NormalisableRange passes NaN straight through) is
    // treated as the start of the range so that no table is indexed with it.
    double finiteOr (double value, double fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }
} // namespace

const BandSpec& getBandSpec (int band) noexcept
{
    // An index out of range gets the nearest band, so -1 reads band 0.
    return bandTable[std::clamp (band, 0, numBands - 1)];
}

double getFirstKnobHz (int band) noexcept
{
    return getBandSpec (band).knobHz[0];
}

double getLastKnobHz (int band) noexcept
{
    return getBandSpec (band).knobHz[6];
}

// Returns -1 (full cut) to 1 (full boost). At half the limit, f = 0.5 lies between 0.362 and
// 0.592, so k = 2 and the position is 0.2 * (2 + 0.6) = 0.52.
double gainToKnobPosition (int band, double gainDb) noexcept
{
    const auto& spec = getBandSpec (band);
    // NaN or infinity becomes full cut, which is the start of the normalised range.
    gainDb = finiteOr (gainDb, -spec.cutLimitDb);

    const double limit = std::signbit (gainDb) ? spec.cutLimitDb : spec.boostLimitDb;
    const double f = std::clamp (std::abs (gainDb) / limit, 0.0, 1.0);

    int k = 0;
    while (k < 4 && f > taper[k + 1])
        ++k;

    const double position = 0.2 * (k + (f - taper[k]) / std::max (taper[k + 1] - taper[k], 1e-9));
    return std::copysign (position, gainDb);
}

float gainToNormalised (int band, float gainDb) noexcept
{
    return static_cast<float> ((gainToKnobPosition (band, static_cast<double> (gainDb)) + 1.0) * 0.5);
}

float normalisedToGain (int band, float normalised) noexcept
{
    const auto& spec = getBandSpec (band);
    const double s = 2.0 * finiteOr (normalised, 0.0) - 1.0;
    const double m = std::clamp (std::abs (s), 0.0, 1.0);
    // At full travel m / 0.2 is 5, and the cap keeps taper[k + 1] inside the table. As the inverse
    // example, 0.76 gives m = 0.52, k = 2 and half the limit.
    const int k = std::min (static_cast<int> (m / 0.2), 4);
    const double fraction = taper[k] + (m - 0.2 * k) / 0.2 * (taper[k + 1] - taper[k]);

    return static_cast<float> (s >= 0.0 ? fraction * spec.boostLimitDb : -fraction * spec.cutLimitDb);
}

float bandHzToNormalised (int band, float hz) noexcept
{
    const auto& spec = getBandSpec (band);
    const double x = std::clamp (finiteOr (hz, spec.knobHz[0]), spec.knobHz[0], spec.knobHz[6]);

    int k = 0;
    while (k < 5 && x > spec.knobHz[k + 1])
        ++k;

    // t counts knob intervals from 0 to 6. In band 0, 104 Hz is the fourth point, so t = 3 and the
    // result is 0.5.
    const double t = k + std::log (x / spec.knobHz[k]) / std::log (spec.knobHz[k + 1] / spec.knobHz[k]);
    const double s = t / 3.0 - 1.0;
    return static_cast<float> ((s + 1.0) * 0.5);
}

float normalisedToBandHz (int band, float normalised) noexcept
{
    const auto& spec = getBandSpec (band);
    const double s = std::clamp (2.0 * finiteOr (normalised, 0.0) - 1.0, -1.0, 1.0);
    const double u = (s + 1.0) * 3.0;
    // The top of the range has u = 6; with k held at 5 the exponent is 1 and the last knob point
    // comes out.
    const int k = std::min (static_cast<int> (u), 5);

    return static_cast<float> (spec.knobHz[k] * std::pow (spec.knobHz[k + 1] / spec.knobHz[k], u - k));
}

float cutHzToNormalised (float hz) noexcept
{
    if (! std::isfinite (hz))
        return 0.0f;

    // 20 Hz maps to 0, 75 Hz to 0.5 and 300 Hz to 1; 150 Hz gives 0.75. Nothing is clamped, so
    // other frequencies land outside 0 to 1.
    if (hz < 75.0f)
        return 0.5f * std::log (hz / 20.0f) / std::log (3.75f);

    return 0.5f + 0.5f * std::log (hz / 75.0f) / std::log (4.0f);
}

float normalisedToCutHz (float normalised) noexcept
{
    if (! std::isfinite (normalised))
        normalised = 0.0f;

    if (normalised < 0.5f)
        return 20.0f * std::pow (3.75f, 2.0f * normalised);

    return 75.0f * std::pow (4.0f, 2.0f * normalised - 1.0f);
}

float logRangeTo0to1 (float start, float end, float value) noexcept
{
    if (! std::isfinite (value))
        return 0.0f;

    // Needs positive, different ends and a positive value. From 20 to 20000, 200 maps to 1/3.
    return std::log (value / start) / std::log (end / start);
}

float logRangeFrom0to1 (float start, float end, float proportion) noexcept
{
    if (! std::isfinite (proportion))
        proportion = 0.0f;

    return start * std::pow (end / start, proportion);
}

juce::NormalisableRange<float> makeLogRange (float start, float end)
{
    // The last function is the snap to legal values; returning its input keeps the range
    // continuous.
    return { start,
             end,
             [] (float s, float e, float proportion)
             { return logRangeFrom0to1 (s, e, proportion); },
             [] (float s, float e, float value)
             { return logRangeTo0to1 (s, e, value); },
             [] (float, float, float value)
             { return value; } };
}
} // namespace vk05
