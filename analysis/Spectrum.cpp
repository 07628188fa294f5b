#include "analysis/Spectrum.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace velk
{
void makeHannWindow (float* window, int length) noexcept
{
    // Handled apart because the step below divides by length - 1.
    if (length == 1)
        window[0] = 1.0f;

    if (length < 2)
        return;

    const auto step = juce::MathConstants<double>::twoPi / (double) (length - 1);

    for (int i = 0; i < length; ++i)
        window[i] = (float) (0.5 - 0.5 * std::cos (step * (double) i));
}

float computeRingSpectrum (const juce::dsp::FFT& fft,
                           const float* ring,
                           int oldestIndex,
                           const float* window,
                           float* work,
                           float* spectrumDb,
                           float* spectrumPower) noexcept
{
    jassert (fft.getSize() == spectrumFftSize);
    jassert (oldestIndex >= 0 && oldestIndex < spectrumFftSize);

    // Oldest sample first: the two runs of the ring.
    const auto firstRun = spectrumFftSize - oldestIndex;
    std::copy (ring + oldestIndex, ring + spectrumFftSize, work);
    std::copy (ring, ring + oldestIndex, work + firstRun);

    // Four running sums, so the additions do not wait for each other.
    double sums[4] {};

    for (int i = 0; i < spectrumFftSize; i += 4)
        for (int j = 0; j < 4; ++j)
            sums[j] += (double) work[i + j] * (double) work[i + j];

    const double sumOfSquares = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    const auto rms = (float) std::sqrt (sumOfSquares / (double) spectrumFftSize);

    std::fill (work + spectrumFftSize, work + spectrumWorkSize, 0.0f);
    juce::FloatVectorOperations::multiply (work, window, spectrumFftSize);

    // Only the positive frequencies are read: bin k is (work[2k], work[2k + 1]).
    fft.performRealOnlyForwardTransform (work, true);

    // 2^-11 is 4 / N for the window's gain of one half; the level in dB is
    // taken from the squared magnitude, which spares a square root per bin.
    constexpr float powerScale = 1.0f / (2048.0f * 2048.0f);
    constexpr float floorPower = 1.0e-14f; // spectrumFloorDb as a power

    for (int k = 0; k < spectrumBinCount; ++k)
    {
        const auto re = work[2 * k], im = work[2 * k + 1];
        const auto p = (re * re + im * im) * powerScale;
        spectrumDb[k] = p > 0.0f ? std::max (spectrumFloorDb, 10.0f * std::log10 (p)) : spectrumFloorDb;

        if (spectrumPower != nullptr)
            spectrumPower[k] = std::max (p, floorPower);
    }

    return rms;
}
} // namespace velk
