#include "analysis/Spectrum.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace velk
{
void makeHannWindow (float* window, int length) noexcept
{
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
                           float* spectrumDb) noexcept
{
    jassert (fft.getSize() == spectrumFftSize);
    jassert (oldestIndex >= 0 && oldestIndex < spectrumFftSize);

    // Oldest sample first: the two runs of the ring.
    const auto firstRun = spectrumFftSize - oldestIndex;
    std::copy (ring + oldestIndex, ring + spectrumFftSize, work);
    std::copy (ring, ring + oldestIndex, work + firstRun);

    double sumOfSquares = 0.0;

    for (int i = 0; i < spectrumFftSize; ++i)
        sumOfSquares += (double) work[i] * (double) work[i];

    const auto rms = (float) std::sqrt (sumOfSquares / (double) spectrumFftSize);

    std::fill (work + spectrumFftSize, work + spectrumWorkSize, 0.0f);
    juce::FloatVectorOperations::multiply (work, window, spectrumFftSize);

    // Only the positive frequencies are read.
    fft.performFrequencyOnlyForwardTransform (work, true);

    // 2^-11 is 4 / N for the window's gain of one half.
    constexpr float magnitudeScale = 1.0f / 2048.0f;

    for (int k = 0; k < spectrumBinCount; ++k)
    {
        const auto v = work[k] * magnitudeScale;
        spectrumDb[k] = v > 0.0f ? std::max (spectrumFloorDb, 20.0f * std::log10 (v)) : spectrumFloorDb;
    }

    return rms;
}
} // namespace velk
