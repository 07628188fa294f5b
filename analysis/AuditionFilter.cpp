/*
 * Chooses the filter through which a finding is heard alone and estimates how much level that
 * filter takes away. The first function turns the finding's kind, frequency and Q into one biquad;
 * the second evaluates such a biquad at each band centre of a profile and turns the weighted loss
 * into a lift.
 */
#include "analysis/AuditionFilter.h"

#include <algorithm>
#include <cmath>

namespace velk
{
namespace
{
    constexpr double auditionQ = 0.7071; // the decimal value, not 1 / sqrt (2)
    constexpr double fallbackLiftDb = 12.0;
} // namespace

vk05::BiquadCoeffs designAuditionFilter (const Insight& insight, double sampleRate) noexcept
{
    const double f = insight.frequencyHz;

    switch (insight.kind)
    {
        case InsightKind::lowShelf:
            return vk05::designRbjBiquad (vk05::rbjLowPass, sampleRate, f, auditionQ, 0.0);
        case InsightKind::highShelf:
            return vk05::designRbjBiquad (vk05::rbjHighPass, sampleRate, f, auditionQ, 0.0);
        case InsightKind::highPass:
            // A high-pass at 80 Hz is heard through a low-pass at 120 Hz.
            return vk05::designRbjBiquad (vk05::rbjLowPass, sampleRate, 1.5 * f, auditionQ, 0.0); // the lows it would remove
        case InsightKind::lowPass:
            return vk05::designRbjBiquad (vk05::rbjHighPass, sampleRate, f, auditionQ, 0.0); // the highs it would remove
        case InsightKind::bell:
        default:
            // Wider than the suggested bell, within limits: Q 2 becomes 1.3, Q 0.5 is held at 0.5
            // and Q 6 at 3.
            return vk05::designBandPass (sampleRate, f, juce::jlimit (0.5, 3.0, 0.65 * (double) insight.q));
    }
}

float estimateAuditionGain (const vk05::BiquadCoeffs& filter, const BandProfile& profile, double sampleRate) noexcept
{
    // Taking the smallest of the three sizes keeps the loop inside both vectors, and a negative
    // count becomes 0.
    const auto bands = std::min ({ (size_t) std::max (profile.bandCount, 0), profile.centreHz.size(), profile.power.size() });

    if (bands == 0 || ! (sampleRate > 0.0))
        return (float) fallbackLiftDb;

    double total = 0.0, passed = 0.0;

    for (size_t i = 0; i < bands; ++i)
    {
        // Angle per sample at the band centre, where the response is evaluated directly from the
        // coefficients.
        const double w = juce::MathConstants<double>::twoPi * profile.centreHz[i] / sampleRate;
        const double c1 = std::cos (w), s1 = std::sin (w);
        const double c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);

        // |b0 + b1 e^-jw + b2 e^-2jw|^2 and |1 + a1 e^-jw + a2 e^-2jw|^2
        const double numRe = filter.b0 + filter.b1 * c1 + filter.b2 * c2;
        const double numIm = -(filter.b1 * s1 + filter.b2 * s2);
        const double denRe = 1.0 + filter.a1 * c1 + filter.a2 * c2;
        const double denIm = -(filter.a1 * s1 + filter.a2 * s2);

        const double n = numRe * numRe + numIm * numIm;
        const double d = std::max (denRe * denRe + denIm * denIm, 1.0e-30);
        const double h = std::max (n / d, 1.0e-30); // squared magnitude

        const double p = profile.power[i];
        total += p;
        passed += p * h * h; // the fourth power of the magnitude: leans on what the filter clearly passes
    }

    // The negated comparison also catches NaN, which would pass a plain test for zero or less.
    if (! (total > 0.0 && passed > 0.0) || ! std::isfinite (total) || ! std::isfinite (passed))
        return (float) fallbackLiftDb;

    // One hundredth passed gives 20 - 3 = 17 dB. When everything passes, the -3 is raised to 0,
    // and one thousandth would give 27 but stops at 24.
    return (float) juce::jlimit (0.0, 24.0, -10.0 * std::log10 (passed / total) - 3.0);
}
} // namespace velk
