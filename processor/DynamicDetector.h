#pragma once

#include "processor/FilterDesign.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vk05
{
/** Listens to a band's area through a side-chain filter and turns the level
    above a threshold into a gain offset (0 or negative dB). It can also learn
    the band's usual level from a histogram. Audio thread only.
*/
struct DynamicDetector
{
    enum SideChainKind
    {
        bandPassPair = 0,
        lowPass = 1,
        highPass = 2,
        broadband = 3
    };

    double attackMs = 1.0;
    double powerMs = 4.0;
    double transientGain = 0.4;
    double fastShareAtSlow = 0.75;
    double slowMs = 50.0;
    double sampleRate = 48000.0;
    double slowness = 0.5;
    double fastShare = 1.0;
    double transientLimitDb = 0.0;
    double releaseDbPerSample = 0.0;
    double attackCoeff = 0.0, slowCoeff = 0.0, powerCoeff = 0.0;
    double shortCoeff = 0.0, longCoeff = 0.0;
    double thresholdDb = -20.0;
    double maxDepthDb = 15.0;
    double power = 1e-12;
    double fastEnvDb = 0.0, slowEnvDb = 0.0;
    double shortAvgDb = 0.0, longAvgDb = 0.0;
    double gainOffsetDb = 0.0;
    bool active = true;
    bool learning = false;
    int sideChainKind = broadband;
    std::array<Biquad, 2> sideChain {};

    static constexpr int histogramSize = 241;
    std::array<int, histogramSize> histogram {};

    void reset() noexcept;
    void setSideChain (int kind, double hz, double bandwidthOctaves) noexcept;
    void setTiming (double newSlowness) noexcept;
    double process (const float* left, const float* right, int n) noexcept;
    double learnThreshold (double offsetDb, double fraction) noexcept;

    int histogramTotal() const noexcept;

    /** False once a non-finite value has got into the envelopes. */
    bool isStateFinite() const noexcept;
};
} // namespace vk05
