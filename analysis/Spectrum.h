#pragma once

namespace juce
{
namespace dsp
{
    class FFT;
}
} // namespace juce

/** The windowed spectrum that the analysis worker and the reference loader
    both take of their last 8,192 mono samples.

    Everything works on buffers the caller owns, so a spectrum costs no
    allocation and can run once per hop on any thread.
*/
namespace velk
{
constexpr int spectrumFftOrder = 13;
constexpr int spectrumFftSize = 1 << spectrumFftOrder; // 8,192 samples
constexpr int spectrumBinCount = spectrumFftSize / 2;  // 4,096 dB values
constexpr int spectrumWorkSize = spectrumFftSize * 2;  // what the transform writes into
constexpr float spectrumFloorDb = -140.0f;

/** Fills window[0..length) with w(i) = 0.5 - 0.5 cos (2 pi i / (length - 1)). */
void makeHannWindow (float* window, int length) noexcept;

/** The spectrum of a ring of spectrumFftSize samples, read in time order from
    oldestIndex: the samples go into work (spectrumWorkSize floats), are
    multiplied by the window (spectrumFftSize floats), transformed by fft (of
    order spectrumFftOrder), and each bin's magnitude * 2^-11 is written to
    spectrumDb (spectrumBinCount floats) in dB, never below spectrumFloorDb.
    A full-scale sine reads about 0 dB.

    When spectrumPower is given, each bin's level as a power, 10^(dB / 10),
    is written there too (spectrumBinCount floats).

    Returns the RMS of the ring's samples before windowing.
*/
float computeRingSpectrum (const juce::dsp::FFT& fft,
                           const float* ring,
                           int oldestIndex,
                           const float* window,
                           float* work,
                           float* spectrumDb,
                           float* spectrumPower = nullptr) noexcept;
} // namespace velk
