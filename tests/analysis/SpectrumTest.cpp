/*
 * Runs computeRingSpectrum() on signals with a known spectrum and checks the dB bins and the
 * returned RMS. SpectrumRig owns the FFT, the Hann window and the buffers, and fills the window
 * before the first run. Each run() overwrites rig.db, so a result needed later has to be copied
 * first.
 */
#include "analysis/Spectrum.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct SpectrumRig
{
    juce::dsp::FFT fft { velk::spectrumFftOrder };
    std::vector<float> window = std::vector<float> ((size_t) velk::spectrumFftSize);
    // Starts full of 99 rather than zeros, so a transform that relied on a cleared work buffer
    // would give wrong bins.
    std::vector<float> work = std::vector<float> ((size_t) velk::spectrumWorkSize, 99.0f);
    std::vector<float> db = std::vector<float> ((size_t) velk::spectrumBinCount);

    SpectrumRig() { velk::makeHannWindow (window.data(), velk::spectrumFftSize); }

    float run (const std::vector<float>& ring, int oldest)
    {
        return velk::computeRingSpectrum (fft, ring.data(), oldest, window.data(), work.data(), db.data());
    }
};
} // namespace

TEST (SpectrumHannWindow, IsTheSymmetricHannOfItsLength)
{
    std::vector<float> w (8192);
    velk::makeHannWindow (w.data(), 8192);

    EXPECT_EQ (w[0], 0.0f);
    EXPECT_NEAR (w[8191], 0.0f, 1.0e-7f);

    for (int i : { 1, 100, 2048, 4095, 6000 })
    {
        // The divisor is 8191, not 8192, which puts the second zero on the last sample.
        EXPECT_NEAR (w[(size_t) i], 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979 * i / 8191.0), 1.0e-6) << i;
        EXPECT_NEAR (w[(size_t) i], w[(size_t) (8191 - i)], 1.0e-6f) << i;
    }
}

TEST (SpectrumRing, FullScaleSineReadsAboutZeroDbInItsBin)
{
    SpectrumRig rig;
    std::vector<float> ring (8192);
    constexpr int bin = 300;

    // Exactly 300 periods fit the ring, so the tone falls on the centre of bin 300.
    for (int t = 0; t < 8192; ++t)
        ring[(size_t) t] = (float) std::sin (2.0 * 3.14159265358979 * bin * t / 8192.0);

    const auto rms = rig.run (ring, 0);

    EXPECT_NEAR (rms, std::sqrt (0.5f), 1.0e-4f);
    EXPECT_NEAR (rig.db[bin], 0.0f, 0.1f);
    EXPECT_NEAR (rig.db[bin + 1], -6.0f, 0.2f); // the Hann window's neighbouring bins
    EXPECT_LT (rig.db[bin + 10], -60.0f);
    EXPECT_LT (rig.db[1000], -60.0f);
}

TEST (SpectrumRing, ReadsTheRingFromItsOldestSample)
{
    SpectrumRig rig;
    std::vector<float> inOrder (8192), rotated (8192);
    juce::Random random (7);
    constexpr int oldest = 5000;

    for (int t = 0; t < 8192; ++t)
    {
        // A decaying burst: the window's placement in time changes its spectrum.
        inOrder[(size_t) t] = (random.nextFloat() - 0.5f) * std::exp (-(float) t / 900.0f);
        // With the oldest sample at 5000, sample 3192 of the burst wraps round to index 0.
        rotated[(size_t) ((oldest + t) % 8192)] = inOrder[(size_t) t];
    }

    rig.run (inOrder, 0);
    const auto expected = rig.db;
    rig.run (rotated, oldest);

    for (int k = 0; k < 4096; k += 37)
        EXPECT_FLOAT_EQ (rig.db[(size_t) k], expected[(size_t) k]) << k;
}

TEST (SpectrumRing, SilenceAndAWindowedAwayImpulseSitOnTheFloor)
{
    SpectrumRig rig;
    std::vector<float> ring (8192, 0.0f);

    EXPECT_EQ (rig.run (ring, 123), 0.0f);

    for (auto v : rig.db)
        ASSERT_EQ (v, -140.0f);

    // Only the oldest sample is set, and the window is 0 there.
    ring[123] = 1.0f;
    // The RMS still sees the impulse, about 0.011, so it is taken before the window is applied.
    EXPECT_NEAR (rig.run (ring, 123), 1.0f / std::sqrt (8192.0f), 1.0e-6f);

    for (auto v : rig.db)
        ASSERT_EQ (v, -140.0f);
}
