/*
 * Condenses an accumulator's FFT bins into narrow logarithmic bands, each with a level, a
 * steadiness over frames and a consistency over segments. Building sets the band count first,
 * since the vector sizes and the consistency pass depend on it. The level pass uses only bins
 * inside a band, while the consistency pass uses every bin a band touches.
 */
#include "analysis/BandProfile.h"

#include <algorithm>
#include <cmath>

namespace velk
{
namespace
{
    constexpr int fftSize = 8192;
    constexpr int lastInnerBin = SpectrumAccumulator::numBins - 2;    // 4094
    constexpr int lastTouchingBin = SpectrumAccumulator::numBins - 1; // 4095

    // A band reaches half of a 1/24 octave, 2^(1/48), to either side of its centre.
    const double halfBandDown = std::pow (2.0, -1.0 / 48.0);
    const double halfBandUp = std::pow (2.0, 1.0 / 48.0);
} // namespace

int BandProfile::getBandCount (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return 0;

    // At 48 kHz the 16 kHz limit applies: 24 * log2(16000 / 30) is 217.4, which gives 218 bands.
    // At 32 kHz the top is 14400 Hz and the count 214.
    const double top = std::min (0.45 * sampleRate, 16000.0);

    if (top < lowestBandHz)
        return 0;

    return 1 + (int) std::floor (bandsPerOctave * std::log2 (top / lowestBandHz));
}

double BandProfile::getBandCentreHz (int band) noexcept
{
    return lowestBandHz * std::pow (2.0, band / (double) bandsPerOctave);
}

void BandProfile::build (const SpectrumAccumulator& accumulator, double sampleRate)
{
    bandCount = getBandCount (sampleRate);

    centreHz.assign ((size_t) bandCount, 0.0f);
    meanDb.assign ((size_t) bandCount, 0.0f);
    steadiness.assign ((size_t) bandCount, 0.0f);
    power.assign ((size_t) bandCount, 0.0f);
    consistency.assign ((size_t) bandCount, 0.0f);

    // Runs before the early return so that segment data from an earlier build is cleared even when
    // there are no bands.
    computeConsistency (accumulator, sampleRate);

    if (bandCount == 0)
        return;

    const double binsPerHz = fftSize / sampleRate;
    const auto* binMean = accumulator.binMeanDb;
    const auto* binVariance = accumulator.binVarianceDb;

    for (int i = 0; i < bandCount; ++i)
    {
        const double f = getBandCentreHz (i);
        // Rounding inwards can leave no bin at all, with hi below lo. Bin 0, the DC bin, is never
        // used.
        const int lo = std::max ((int) std::ceil (f * halfBandDown * binsPerHz), 1);
        const int hi = std::min ((int) std::floor (f * halfBandUp * binsPerHz), lastInnerBin);

        double mean = 0.0, variance = 0.0;

        if (hi < lo)
        {
            // Narrower than a bin: read between the two bins around the centre.
            const double x = juce::jlimit (1.0, (double) lastInnerBin, f * binsPerHz);
            // The cap on x keeps below + 1 within the last bin. At 48 kHz the 30 Hz band spans
            // 5.05 to 5.19 bins, so lo is 6 and hi 5; x is 5.12 and the value lies 12 % of the way
            // from bin 5 to bin 6.
            const int below = (int) std::floor (x);
            const double t = x - below;
            mean = binMean[below] + (binMean[below + 1] - (double) binMean[below]) * t;
            variance = binVariance[below] + (binVariance[below + 1] - (double) binVariance[below]) * t;
        }
        else
        {
            for (int bin = lo; bin <= hi; ++bin)
            {
                mean += binMean[bin];
                variance += binVariance[bin];
            }

            mean /= (hi - lo + 1);
            variance /= (hi - lo + 1);
        }

        const size_t band = (size_t) i;
        centreHz[band] = (float) f;
        meanDb[band] = (float) mean;
        // A variance of 36 is a deviation of 6 dB and gives 0.5. The max guards the root against a
        // slightly negative variance.
        steadiness[band] = (float) juce::jlimit (0.0, 1.0, 1.0 - (std::sqrt (std::max (variance, 0.0)) - 2.0) * 0.125);
        power[band] = (float) std::pow (10.0, mean / 10.0);
    }
}

void BandProfile::computeConsistency (const SpectrumAccumulator& accumulator, double sampleRate)
{
    // With too few usable segments each band keeps 1, so missing evidence does not count against
    // it.
    consistency.assign ((size_t) std::max (bandCount, 0), 1.0f);
    segmentDb.clear();
    segmentCount = 0;

    const int openSegments = juce::jlimit (0, (int) SpectrumAccumulator::maxSegments, (int) accumulator.segmentCount);
    std::vector<int> usable;

    for (int k = 0; k < openSegments; ++k)
        if (accumulator.segmentFrames[k] >= minFramesPerUsableSegment)
            usable.push_back (k);

    const int segments = (int) usable.size();

    if (segments < minUsableSegments || bandCount <= 0)
        return;

    const double binsPerHz = fftSize / sampleRate;
    std::vector<double> levels ((size_t) segments * (size_t) bandCount);
    std::vector<double> norms ((size_t) segments, 0.0);

    for (int s = 0; s < segments; ++s)
    {
        const auto* segmentMean = accumulator.getSegmentMean (usable[(size_t) s]);
        double normSum = 0.0;
        int normBands = 0;

        for (int m = 0; m < bandCount; ++m)
        {
            const double f = getBandCentreHz (m);
            // Rounds outwards, unlike build(), so there is always a bin to average: the 30 Hz band
            // at 48 kHz takes bins 5 and 6.
            const int lo = std::max ((int) std::floor (f * halfBandDown * binsPerHz), 1);
            const int hi = std::min (std::max ((int) std::ceil (f * halfBandUp * binsPerHz), lo), lastTouchingBin);

            double powerSum = 0.0;

            for (int bin = lo; bin <= hi; ++bin)
                powerSum += std::pow (10.0, segmentMean[bin] / 10.0);

            const double level = 10.0 * std::log10 (powerSum / (hi - lo + 1) + 1.0e-14);
            levels[(size_t) s * (size_t) bandCount + (size_t) m] = level;

            // The mean level from 200 to 5000 Hz stands for the segment's loudness. Subtracting it
            // later keeps a merely quieter passage from looking like a change in balance.
            if (f >= 200.0 && f <= 5000.0)
            {
                normSum += level;
                ++normBands;
            }
        }

        norms[(size_t) s] = normBands >= 2 ? normSum / normBands : normSum;
    }

    for (int m = 0; m < bandCount; ++m)
    {
        double meanDeviation = 0.0;

        for (int s = 0; s < segments; ++s)
            meanDeviation += levels[(size_t) s * (size_t) bandCount + (size_t) m] - norms[(size_t) s];

        meanDeviation /= segments;

        double squares = 0.0;

        for (int s = 0; s < segments; ++s)
        {
            const double d = levels[(size_t) s * (size_t) bandCount + (size_t) m] - norms[(size_t) s] - meanDeviation;
            squares += d * d;
        }

        // At least three segments are certain here, so the divisor is 2 or more. Deviations of -3,
        // 0 and 3 dB give 18 / 2 = 9, sd 3 and a consistency of 0.6.
        const double sd = std::sqrt (squares / (segments - 1));
        consistency[(size_t) m] = (float) juce::jlimit (0.0, 1.0, 1.0 - (sd - 1.0) / 5.0);
    }

    // Stores the levels as measured, without the loudness correction.
    segmentDb.assign (levels.begin(), levels.end());
    segmentCount = segments;
}
} // namespace velk
