#include "processor/DynamicDetector.h"
#include "processor/Parameters.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace vk05test;

namespace
{
// Builds a detector at 48 kHz with cleared state. The rate is set first, then the timing, then
// reset; a test that needs another threshold or depth writes the fields afterwards.
vk05::DynamicDetector makeDetector (double slowness = 0.5)
{
    vk05::DynamicDetector d;
    d.sampleRate = 48000.0;
    d.setTiming (slowness);
    d.reset();
    return d;
}

// Runs a broadband detector on a constant level for the given time.
double runSteady (vk05::DynamicDetector& d, float amplitude, double seconds)
{
    std::vector<float> block (32, amplitude);
    double offset = 0.0;

    // The time is cut down to whole blocks: 3 s at 48 kHz gives 4500 blocks of 32 samples. State
    // stays in the detector, so a second call carries on from the first, and the offset of the
    // last block is the result.
    for (int i = 0; i < (int) (seconds * d.sampleRate / 32); ++i)
        offset = d.process (block.data(), block.data(), 32);

    return offset;
}

// Turns a detector level into the constant sample value that produces it. For -30 dB the power is
// 10^(-33.0103 / 10) = 0.0005, so the amplitude is about 0.02236.
float amplitudeForBroadbandDb (double db)
{
    // level = 10 log10(power) + 3.0103 with power = a^2 for a constant a.
    return (float) std::sqrt (std::pow (10.0, (db - 3.0103) / 10.0));
}
} // namespace

TEST (DynamicDetector, StaticGainComputer)
{
    struct Case
    {
        // The expected cut is 0.8 dB for each dB above the threshold, held to the 9 dB depth: 10
        // dB over gives -8, 1 dB over gives -0.8, and 20 dB over would give -16 but stops at -9.
        // Below the threshold there is no cut.
        double levelDb, thresholdDb, expectedDb;
    };

    // Slowness 1 switches off the transient term, so a steady level settles on the computer's value.
    const Case cases[] = {
        { -30.0, -40.0, -8.0 },
        { -20.0, -40.0, -9.0 }, // a 20 dB excess is limited to the depth
        { -45.0, -40.0, 0.0 },
        { -39.0, -40.0, -0.8 },
    };

    for (const auto& c : cases)
    {
        auto d = makeDetector (1.0);
        d.thresholdDb = c.thresholdDb;
        d.maxDepthDb = 9.0;
        EXPECT_NEAR (runSteady (d, amplitudeForBroadbandDb (c.levelDb), 3.0), c.expectedDb, 0.05) << c.levelDb;
    }
}

TEST (DynamicDetector, TransientTermCanDeepenTheCutBeyondTheDepth)
{
    auto d = makeDetector (0.0);
    d.thresholdDb = -60.0;
    d.maxDepthDb = 9.0;
    const double k = d.transientLimitDb;
    EXPECT_NEAR (k, 1.3, 1e-12);

    // A constant 0.5 reads about -3 dB, some 57 dB over the threshold, so the static part sits at
    // the full 9 dB depth. Anything deeper has to come from the transient term, which may add at
    // most k.
    std::vector<float> loud (32, 0.5f);
    double deepest = 0.0;

    // 300 blocks are only 0.2 s, short enough to catch the onset; the minimum is kept because the
    // extra cut fades later.
    for (int i = 0; i < 300; ++i)
        deepest = std::min (deepest, d.process (loud.data(), loud.data(), 32));

    EXPECT_LT (deepest, -9.0);
    EXPECT_GE (deepest, -9.0 - k - 1e-9);

    // The steady state loses the transient term again.
    EXPECT_NEAR (runSteady (d, 0.5f, 2.0), -9.0, 0.01);
}

TEST (DynamicDetector, LearnsTheUsualLevel)
{
    auto d = makeDetector();
    d.learning = true;
    runSteady (d, amplitudeForBroadbandDb (-30.0), 3.2);
    EXPECT_NEAR (d.learnThreshold (0.0, 0.9), -30.0, 0.5);
    // Reading the threshold also ends the learning phase.
    EXPECT_FALSE (d.learning);

    auto empty = makeDetector();
    empty.thresholdDb = -17.0;
    empty.learning = true;
    runSteady (empty, 0.0f, 4.0); // silence never fills the histogram
    EXPECT_EQ (empty.histogramTotal(), 0);
    // With nothing collected, the threshold already set comes back unchanged, hence the exact
    // comparison.
    EXPECT_EQ (empty.learnThreshold (0.0, 0.9), -17.0);
}

namespace
{
// Runs n samples of a constant amplitude through a detector.
void runSamples (vk05::DynamicDetector& d, float amplitude, int n)
{
    std::vector<float> block ((size_t) n, amplitude);
    d.process (block.data(), block.data(), n);
}
} // namespace

// A level 20 dB above the threshold asks for the full 9 dB at once: the
// envelopes and averages then show their time constants one by one.
TEST (DynamicDetector, StepResponseShowsEveryTimeConstant)
{
    constexpr double fs = 48000.0;
    const double e1 = 1.0 - std::exp (-1.0); // a one-pole at one time constant
    const auto loud = amplitudeForBroadbandDb (-20.0);

    struct Case
    {
        double slowness;
        double fastShare;     // of the 9 dB cut
        double releaseDbPerS; // 24 x (13/60)^slowness
    };

    for (const auto c : { Case { 0.0, 1.0, 24.0 }, Case { 1.0, 0.75, 5.2 } })
    {
        SCOPED_TRACE (c.slowness);
        auto d = makeDetector (c.slowness);
        d.thresholdDb = -40.0;
        d.maxDepthDb = 9.0;
        d.active = false;

        // The power average: 4 ms.
        runSamples (d, loud, 192);
        EXPECT_NEAR (d.power / ((double) loud * loud), e1, 1e-3);

        // Settled power, then the cut switches on as a clean step.
        runSamples (d, loud, (int) (0.2 * fs));
        d.active = true;

        // The fast envelope's attack: 1 ms.
        runSamples (d, loud, 48);
        EXPECT_NEAR (d.fastEnvDb, -9.0 * c.fastShare * e1, 1e-6);

        // The slow envelope's attack: 50 ms, with the share the fast one leaves.
        runSamples (d, loud, 2400 - 48);
        EXPECT_NEAR (d.slowEnvDb, -9.0 * (1.0 - c.fastShare) * e1, 1e-6);

        if (c.slowness == 0.0)
        {
            // The averages of the sum (10 ms and 60 ms) behind a 1 ms attack.
            auto averaged = makeDetector (0.0);
            averaged.thresholdDb = -40.0;
            averaged.maxDepthDb = 9.0;
            averaged.active = false;
            runSamples (averaged, loud, (int) (0.2 * fs));
            averaged.active = true;

            const auto twoPoles = [] (double t, double slow, double fast)
            { return 1.0 - (slow * std::exp (-t / slow) - fast * std::exp (-t / fast)) / (slow - fast); };

            runSamples (averaged, loud, 480);
            EXPECT_NEAR (averaged.shortAvgDb, -9.0 * twoPoles (10.0, 10.0, 1.0), 0.02);
            runSamples (averaged, loud, 2880 - 480);
            EXPECT_NEAR (averaged.longAvgDb, -9.0 * twoPoles (60.0, 60.0, 1.0), 0.02);
        }

        // Release: after the cut has settled, silence lets it go at a steady rate.
        runSamples (d, loud, (int) (3.0 * fs));
        EXPECT_NEAR (d.fastEnvDb + d.slowEnvDb, -9.0, 1e-3);
        runSamples (d, 0.0f, (int) (0.1 * fs));
        const double after100ms = d.fastEnvDb + d.slowEnvDb;
        runSamples (d, 0.0f, (int) (0.1 * fs));
        EXPECT_NEAR (d.fastEnvDb + d.slowEnvDb - after100ms, c.releaseDbPerS * 0.1, 1e-4);
    }
}

TEST (DynamicDetector, SilenceNeverEndsALearn)
{
    Vk05AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.requestLearn (2);

    juce::AudioBuffer<float> silence (2, 48000 * 4);
    silence.clear();
    processInBlocks (processor, silence, 512);

    EXPECT_TRUE (Vk05ProcessorTestAccess::isLearnRequested (processor, 2));
    EXPECT_EQ (Vk05ProcessorTestAccess::learnedThresholdDb (processor, 2), -1000.0f);
}

TEST (DynamicBands, SideChainRedesignsOnlyWhenTheFrequencyMovesMoreThanOnePercent)
{
    struct Case
    {
        float factor;
        bool redesigned;
    };

    for (const auto c : { Case { 1.005f, false }, Case { 1.02f, true } })
    {
        Vk05AudioProcessor processor;
        setParam (processor, "b3_dyn", 1.0f);
        processor.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        fillNoise (buffer, 1);
        processInBlocks (processor, buffer, 512);
        const auto before = Vk05ProcessorTestAccess::detector (processor, 2).sideChain[0].coeffs.b0;

        processor.parameters.getRawParameterValue (vk05::bandParamId (2, "freq"))->store (processor.parameters.getRawParameterValue (vk05::bandParamId (2, "freq"))->load() * c.factor);
        fillNoise (buffer, 2);
        processInBlocks (processor, buffer, 512);
        const auto after = Vk05ProcessorTestAccess::detector (processor, 2).sideChain[0].coeffs.b0;

        EXPECT_EQ (before != after, c.redesigned) << c.factor;
    }
}

TEST (DynamicBands, SideChainKindsAndSpeedFollowTheBand)
{
    Vk05AudioProcessor processor;

    for (int band = 0; band < vk05::numBands; ++band)
        setParam (processor, vk05::bandParamId (band, "dyn"), 1.0f);

    setParam (processor, "b1_dspeed", 0.2f);
    setParam (processor, "b4_dspeed", 0.9f); // not read
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    fillNoise (buffer, 3);
    processInBlocks (processor, buffer, 512);

    EXPECT_EQ (Vk05ProcessorTestAccess::detector (processor, 0).sideChainKind, vk05::DynamicDetector::lowPass);
    EXPECT_EQ (Vk05ProcessorTestAccess::detector (processor, 5).sideChainKind, vk05::DynamicDetector::highPass);

    for (int band = 1; band <= 4; ++band)
        EXPECT_EQ (Vk05ProcessorTestAccess::detector (processor, (size_t) band).sideChainKind, vk05::DynamicDetector::bandPassPair);

    for (int band = 0; band < vk05::numBands; ++band)
        EXPECT_NEAR (Vk05ProcessorTestAccess::detector (processor, band).slowness, 0.8, 1e-6);
}

TEST (DynamicBands, ThresholdFollowsSensitivity)
{
    struct Case
    {
        float sensitivity;
        double threshold;
    };

    for (const auto c : { Case { 1.0f, -46.0 }, Case { 0.0f, -34.0 }, Case { 0.5f, -40.0 } })
    {
        Vk05AudioProcessor processor;
        setParam (processor, "b2_dyn", 1.0f);
        setParam (processor, "b2_dthr", -40.0f);
        setParam (processor, "b2_dsens", c.sensitivity);
        processor.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 64);
        fillNoise (buffer, 4);
        processInBlocks (processor, buffer, 64);
        EXPECT_NEAR (Vk05ProcessorTestAccess::detector (processor, 1).thresholdDb, c.threshold, 1e-4) << c.sensitivity;
    }
}

namespace
{
// Plays a sine through the processor and returns output over input RMS of the left channel. Only
// the second half is measured, so the detector has time to settle. The caller's clock advances by
// the buffer length, which lets the next call continue the sine's phase.
float bandLevelAfter (Vk05AudioProcessor& processor, double hz, float amplitude, double seconds, int64_t& clock)
{
    juce::AudioBuffer<float> buffer (2, (int) (48000.0 * seconds));
    fillSine (buffer, hz, 48000.0, amplitude, clock);
    clock += buffer.getNumSamples();
    // Processing works in place, so the input is copied first.
    const auto in = buffer;
    processInBlocks (processor, buffer, 256);
    const int from = buffer.getNumSamples() / 2;
    return rms (buffer, 0, from, buffer.getNumSamples()) / rms (in, 0, from, buffer.getNumSamples());
}
} // namespace

TEST (DynamicBands, CutsALoudToneAndLetsGoWhenItDrops)
{
    Vk05AudioProcessor processor;
    setParam (processor, "b4_dyn", 1.0f);
    setParam (processor, "b4_dthr", -30.0f);
    processor.prepareToPlay (48000.0, 256);
    int64_t clock = 0;

    const float loud = bandLevelAfter (processor, 1500.0, 0.5f, 1.0, clock);
    EXPECT_LT (loud, 0.5f); // at least 6 dB of cut
    EXPECT_LT (processor.getDynamicOffsetDb (3), -6.0f);
    EXPECT_NEAR (processor.getBandGainWithDynamics (3), processor.getDynamicOffsetDb (3), 1e-6f);

    const float quiet = bandLevelAfter (processor, 1500.0, 0.001f, 2.0, clock);
    EXPECT_NEAR (quiet, 1.0f, 0.01f);
    EXPECT_GT (processor.getDynamicOffsetDb (3), -0.1f);

    // A burst of non-finite input does not stop the detector from working.
    juce::AudioBuffer<float> bad (2, 512);
    for (int i = 0; i < 512; ++i)
        bad.setSample (0, i, std::numeric_limits<float>::quiet_NaN()), bad.setSample (1, i, std::numeric_limits<float>::infinity());
    processInBlocks (processor, bad, 256);

    const float loudAgain = bandLevelAfter (processor, 1500.0, 0.5f, 1.0, clock);
    EXPECT_LT (loudAgain, 0.5f);
    EXPECT_TRUE (std::isfinite (processor.getDynamicOffsetDb (3)));
}

TEST (DynamicBands, ALearnedThresholdGovernsOnceItIsInDthr)
{
    Vk05AudioProcessor processor;
    setParam (processor, "b3_dyn", 1.0f);
    setParam (processor, "b3_dthr", -100.0f); // as an old state leaves it
    processor.prepareToPlay (48000.0, 256);
    processor.requestLearn (2);
    int64_t clock = 0;

    bandLevelAfter (processor, 400.0, 0.1f, 4.0, clock);
    EXPECT_FALSE (Vk05ProcessorTestAccess::isLearnRequested (processor, 2));

    // The learned level waits for the message thread; until then "dthr" alone
    // sets the threshold, as a saved state would.
    const auto learned = Vk05ProcessorTestAccess::learnedThresholdDb (processor, 2);
    EXPECT_GT (learned, -40.0f);
    EXPECT_NEAR (Vk05ProcessorTestAccess::detector (processor, 2).thresholdDb, -100.0, 1e-4);

    const auto written = processor.deliverLearnedThresholds();
    EXPECT_EQ (written[2], learned);
    EXPECT_EQ (written[3], -1000.0f);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("b3_dthr")->load(), learned, 0.051);

    const float level = bandLevelAfter (processor, 400.0, 0.1f, 1.0, clock);
    EXPECT_GT (level, 0.85f); // a steady tone at the learned level is hardly cut
    EXPECT_NEAR (Vk05ProcessorTestAccess::detector (processor, 2).thresholdDb, processor.parameters.getRawParameterValue ("b3_dthr")->load(), 1e-4);

    // Each learned value is written once, whoever takes it.
    EXPECT_EQ (processor.deliverLearnedThresholds()[2], -1000.0f);
}

TEST (FilterChainSnapshot, MirrorsTheSettings)
{
    Vk05AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    for (int band = 0; band < vk05::numBands; ++band)
    {
        setParam (processor, vk05::bandParamId (band, "on"), 0.0f);
        setParam (processor, vk05::bandParamId (band, "gain"), 6.0f);
    }

    auto coeffs = vk05::designFilterChain (processor.getFilterChainSpec(), 48000.0);

    for (int i = 0; i < vk05::FilterChainSpec::numSections; ++i)
    {
        const auto& c = coeffs.sections[(size_t) i];
        EXPECT_TRUE (c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0) << i;
    }

    setParam (processor, "b4_on", 1.0f);
    setParam (processor, "b4_gain", 2.0f);
    setParam (processor, "b4_dyn", 1.0f);
    Vk05ProcessorTestAccess::setDynamicOffsetDb (processor, 3, -4.0f);
    setParam (processor, "b2_on", 1.0f);
    Vk05ProcessorTestAccess::setDynamicOffsetDb (processor, 1, -5.0f); // not dynamic: its offset is not shown
    setParam (processor, "hp_on", 1.0f);

    const auto spec = processor.getFilterChainSpec();
    EXPECT_NEAR (spec.filters[3].gainDb, -2.0, 1e-6);
    EXPECT_NEAR (spec.filters[1].gainDb, 6.0, 1e-6);
    EXPECT_EQ (spec.filters[0].kind, vk05::FilterSpec::lowShelf);
    EXPECT_EQ (spec.filters[5].kind, vk05::FilterSpec::highShelf);
    EXPECT_EQ (spec.filters[6].kind, vk05::FilterSpec::highPass);
    EXPECT_TRUE (spec.filters[6].enabled);
    EXPECT_FALSE (spec.filters[7].enabled);
    EXPECT_FALSE (spec.filters[9].enabled);
    EXPECT_EQ (spec.voicing, 0);
}

TEST (FilterChainSnapshot, CoefficientsEqualTheAudioPathsOnceSettled)
{
    Vk05AudioProcessor processor;
    setParam (processor, "b2_gain", -7.5f);
    setParam (processor, "b5_width", 0.4f);
    setParam (processor, "b5_gain", 4.0f);
    setParam (processor, "lp_on", 1.0f);
    setParam (processor, "lp_freq", 9000.0f);
    processor.prepareToPlay (44100.0, 512);

    // Silence lets every smoother and ramp settle and leaves the filter states at rest.
    juce::AudioBuffer<float> warm (2, 4410);
    warm.clear();
    processInBlocks (processor, warm, 512);

    // The audio path's output for an impulse equals the snapshot's chain.
    const auto coeffs = vk05::designFilterChain (processor.getFilterChainSpec(), 44100.0);
    std::array<vk05::Biquad, vk05::FilterChainSpec::numSections> chain;

    for (size_t i = 0; i < chain.size(); ++i)
        chain[i].setCoefficients (coeffs.sections[i]);

    juce::AudioBuffer<float> impulse (2, 256);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    processInBlocks (processor, impulse, 256);

    for (int i = 0; i < 256; ++i)
    {
        float y = i == 0 ? 1.0f : 0.0f;

        // Bands 1-6 then the low-pass, the audio path's order.
        for (int k = 0; k < 6; ++k)
            y = chain[(size_t) k].processSample (y);

        // Sections 6 and 7 are skipped because the high-pass stays off here. Each section's output
        // is rounded to float before the next one reads it.
        y = chain[9].processSample (chain[8].processSample (y));
        ASSERT_NEAR (impulse.getSample (0, i), y, 1e-6f) << i;
    }
}
