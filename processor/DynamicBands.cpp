/*
 * Runs the level detectors of the bands over one chunk and publishes their gain offsets. Bands
 * that are neither dynamic nor learning are skipped once their offset is cleared; the others share
 * one cleaned, gain-scaled copy of the input. Settings and learn requests arrive through atomics,
 * and offsets and learned thresholds leave the same way, while the detectors themselves are used
 * without a lock and so belong to the calling thread.
 */
#include "processor/Vk05AudioProcessor.h"

#include <cmath>

namespace
{
float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// The lowest band listens below its frequency, the highest band above it, and those between listen
// around it.
int sideChainKindForBand (int band) noexcept
{
    if (band == 0)
        return vk05::DynamicDetector::lowPass;

    if (band == vk05::numBands - 1)
        return vk05::DynamicDetector::highPass;

    return vk05::DynamicDetector::bandPassPair;
}
} // namespace

void Vk05AudioProcessor::runDynamicDetectors (const float* left, const float* right, int n, float inputGain) noexcept
{
    const double fs = sampleRate.load (std::memory_order_relaxed);
    const int count = juce::jmin (n, sideChainSize);
    bool sideChainCopied = false;

    for (int k = 0; k < vk05::numBands; ++k)
    {
        const auto index = (size_t) k;
        const auto& params = bandParams[index];
        auto& detector = detectors[index];

        const bool dynamic = isDynamicAndOn (params);
        const auto request = learnRequest[index].load (std::memory_order_relaxed);
        const bool learn = request != 0;

        if (! dynamic && ! learn)
        {
            // The non-zero offset marks a band that has just stopped, so the reset runs once and
            // later chunks skip it.
            if (dynamicOffsetDb[index].load (std::memory_order_relaxed) != 0.0f)
            {
                detector.reset();
                dynamicOffsetDb[index].exchange (0.0f);
            }

            continue;
        }

        if (! sideChainCopied)
        {
            // One bad sample must not poison the detectors' envelopes for good.
            for (int i = 0; i < count; ++i)
            {
                sideChainLeft[i] = finiteOrZero (left[i] * inputGain);
                sideChainRight[i] = finiteOrZero (right[i] * inputGain);
            }

            sideChainCopied = true;
        }

        const double f = params.freq->load (std::memory_order_relaxed);

        // The filter follows moves of more than 1 %: at 1000 Hz a change of 10 Hz is ignored and
        // 11 Hz triggers a new design.
        if (std::abs (f - lastSideChainHz[index]) > f * 0.01)
        {
            lastSideChainHz[index] = f;
            detector.setSideChain (sideChainKindForBand (k), f, 2.0);
        }

        // The speed is read from band 0 for every band, but each detector remembers the value it
        // was last set to.
        const double speed = valueOr (bandParams[0].dspeed, 0.5f);
        const double slowness = 1.0 - speed;

        if (slowness != lastSlowness[index])
        {
            lastSlowness[index] = slowness;
            detector.setTiming (slowness);
        }

        // "dthr" alone sets the threshold: what is heard is what a saved state holds.
        const double dthr = params.dthr->load (std::memory_order_relaxed);
        // A dsens of 0.5 leaves dthr as it is; 0 raises the threshold by 6 dB and 1 lowers it by 6
        // dB.
        detector.thresholdDb = dthr + (0.5 - (double) valueOr (params.dsens, 0.5f)) * 12.0;
        detector.maxDepthDb = 9.0;
        detector.active = dynamic;

        // A request made again (after a state load, say) starts a fresh histogram.
        if (learn && (! detector.learning || learningEpoch[index] != request))
        {
            detector.histogram.fill (0);
            detector.learning = true;
            learningEpoch[index] = request;
        }

        double offset = detector.process (sideChainLeft, sideChainRight, count);

        if (! detector.isStateFinite())
        {
            detector.reset();
            offset = 0.0;
        }

        // The histogram needs 3 x fs entries first, 144000 at 48 kHz. The result is published
        // before the request is cleared.
        if (learn && detector.histogramTotal() >= (int) (fs * 3.0))
        {
            const auto learned = (float) juce::jlimit (-100.0, 0.0, detector.learnThreshold (0.0, 0.9));
            learnedThreshold[index].exchange (packLearned (request, learned));

            // A newer request that arrived meanwhile stays for the next learn.
            auto expected = request;
            learnRequest[index].compare_exchange_strong (expected, 0);
        }

        // A band that only learns still runs its detector, but publishes 0 so that learning
        // applies no gain offset.
        dynamicOffsetDb[index].exchange (dynamic ? (float) offset : 0.0f);
    }
}
