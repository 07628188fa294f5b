/*
 * Feeds synthetic audio to a Vk05AudioProcessor and checks what its analysis worker makes of it:
 * display spectra, the level match and the progress of a listen. The Worker fixture skips the
 * start-up settle and prepares the processor at 48 kHz; its tests then send sound by the second
 * and read the results through the processor's getters. Calls such as startListening are requests
 * that the worker takes up later, so the tests poll with waitUntil before they rely on a new
 * state. Tests outside the fixture call the spectrum function directly, hold the clock still, or
 * set the processor's state through the test access.
 */
#include "analysis/Spectrum.h"
#include "support/FrozenClock.h"
#include "support/ProcessorTestAccess.h"
#include "support/WorkerDriver.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <thread>

using namespace vk05test;

namespace
{
struct Worker : ::testing::Test
{
    void SetUp() override
    {
        // Until the settle has passed the worker drains audio without analysing it, so these tests
        // would find no results.
        skipStartUpSettle();
        processor.prepareToPlay (48000.0, 512);
    }

    // Each block is seeded with the given seed plus its sample position, so successive blocks
    // carry different noise rather than one repeated pattern. The tests pass other seeds for later
    // stretches.
    void noise (double seconds, unsigned seed = 1)
    {
        feedSeconds (processor, seconds, [seed] (juce::AudioBuffer<float>& b, int64_t at)
                     { fillNoise (b, seed + (unsigned) at, 0.3f); });
    }

    Vk05AudioProcessor processor;
};
} // namespace

TEST (Spectrum, FullScaleSineAtABinCentreReadsZeroDecibels)
{
    juce::dsp::FFT fft (velk::spectrumFftOrder);
    std::vector<float> ring ((size_t) velk::spectrumFftSize), window ((size_t) velk::spectrumFftSize);
    std::vector<float> work ((size_t) velk::spectrumWorkSize), db ((size_t) velk::spectrumBinCount);
    velk::makeHannWindow (window.data(), velk::spectrumFftSize);

    const int bin = 171; // about 1 kHz at 48 kHz

    // The ring holds exactly 171 cycles, so its end joins its start without a jump. Reading it
    // from position 1234 still gives one unbroken sine.
    for (int i = 0; i < velk::spectrumFftSize; ++i)
        ring[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * bin * i / velk::spectrumFftSize);

    const float rms = velk::computeRingSpectrum (fft, ring.data(), 1234, window.data(), work.data(), db.data());
    // The returned level is that of the raw samples: a sine of amplitude 1 has an RMS of 0.7071.
    // Measured after the Hann window it would be lower.
    EXPECT_NEAR (rms, std::sqrt (0.5f), 1e-3f);
    EXPECT_NEAR (db[(size_t) bin], 0.0f, 0.1f);
    // A bin-centred sine seen through a Hann window spreads mainly into the bins beside its own,
    // so ten bins up almost nothing may remain.
    EXPECT_LT (db[(size_t) bin + 10], -60.0f);
}

TEST_F (Worker, DisplayShowsASineAtItsPointOnlyWhileAnEditorIsOpen)
{
    auto sine = [] (juce::AudioBuffer<float>& b, int64_t at)
    { fillSine (b, 1000.0, 48000.0, 0.5f, at); };
    // The same sine is sent first with no editor open, and must leave nothing to pull.
    feedSeconds (processor, 0.5, sine);

    Vk05AudioProcessor::DisplaySpectra spectra;
    EXPECT_FALSE (processor.pullDisplaySpectra (spectra));

    processor.setEditorOpen (true);
    feedSeconds (processor, 2.0, sine);
    ASSERT_TRUE (processor.pullDisplaySpectra (spectra));
    EXPECT_FALSE (processor.pullDisplaySpectra (spectra)); // taken once

    const auto peak = std::max_element (std::begin (spectra.outputDb), std::end (spectra.outputDb)) - std::begin (spectra.outputDb);
    // The 512 points are spaced by logarithm from 20 Hz over a factor of 1000, up to 20 kHz. For
    // 1000 Hz that gives 512 * ln 50 / ln 1000, about point 290.
    const double expected = 512.0 * std::log (1000.0 / 20.0) / std::log (1000.0);
    EXPECT_NEAR ((double) peak, expected, 3.0);
    EXPECT_TRUE (spectra.signalPresent);
}

TEST_F (Worker, LevelMatchMeasuresTheOutputAgainstTheInput)
{
    // With link at 0, the 6 dB set on the output has to show up in full as the level difference.
    setParam (processor, "link", 0.0f);
    setParam (processor, "output", 6.0f);
    processor.setEditorOpen (true);
    noise (12.0);
    EXPECT_NEAR (processor.getLevelMatchDb(), 6.0f, 0.1f);

    // HEAR holds the value while it plays and for about a second of hops after.
    Vk05ProcessorTestAccess::setAuditionActive (processor, true);
    // The output drops back to 0 dB while HEAR is active. A measurement that kept running would
    // start to fall, so an unchanged 6 dB proves the hold.
    setParam (processor, "output", 0.0f);
    noise (2.0, 50);
    EXPECT_NEAR (processor.getLevelMatchDb(), 6.0f, 0.1f);
    Vk05ProcessorTestAccess::setAuditionActive (processor, false);
    // Still inside the hold after HEAR; the next 6 seconds are past it, and the value must then
    // move towards 0 dB.
    noise (0.8, 60);
    EXPECT_NEAR (processor.getLevelMatchDb(), 6.0f, 0.1f);
    noise (6.0, 70);
    EXPECT_LT (processor.getLevelMatchDb(), 3.0f);
}

TEST_F (Worker, ListenCountsOnlySignalWithFreezeOff)
{
    processor.startListening();
    ASSERT_TRUE (waitUntil ([this]
                            { return processor.getListenState() == 1; }));

    // Silence while listening: the state stays at 1, but no time is counted.
    feedSeconds (processor, 3.0, [] (juce::AudioBuffer<float>& b, int64_t)
                 { b.clear(); });
    EXPECT_EQ (processor.getListenSeconds(), 0.0f);

    // Here there is signal, so the freeze alone must keep the count at zero.
    processor.setAnalysisFrozen (true);
    noise (2.0);
    EXPECT_EQ (processor.getListenSeconds(), 0.0f);
    processor.setAnalysisFrozen (false);

    noise (10.0);
    EXPECT_NEAR (processor.getListenSeconds(), 10.0f, 0.3f);
    EXPECT_EQ (processor.getListenState(), 1);

    const int generation = processor.getInsightsGeneration();
    // With the 10 seconds already counted this makes 15.5, enough to complete the listen. The
    // generation rises by exactly one, so a finished listen is evaluated once.
    noise (5.5);
    EXPECT_EQ (processor.getListenState(), 2);
    EXPECT_FLOAT_EQ (processor.getListenProgress(), 1.0f);
    EXPECT_EQ (processor.getInsightsGeneration(), generation + 1);

    processor.requestListenReset();
    ASSERT_TRUE (waitUntil ([this]
                            { return processor.getListenState() == 0; }));
    EXPECT_EQ (processor.getListenProgress(), 0.0f);
}

TEST_F (Worker, ANewSampleRateRestartsARunningListen)
{
    processor.startListening();
    ASSERT_TRUE (waitUntil ([this]
                            { return processor.getListenState() == 1; }));
    noise (4.0);
    EXPECT_GT (processor.getListenSeconds(), 3.5f);

    // Without a restart the count would reach about 5 seconds. Less than 1.5 shows it began again
    // from zero, and the state of 1 shows that no second request was needed.
    processor.prepareToPlay (96000.0, 512);
    noise (1.0);
    EXPECT_LT (processor.getListenSeconds(), 1.5f);
    EXPECT_EQ (processor.getListenState(), 1);
}

TEST (WorkerSettle, NothingIsAnalysedBeforeTheSettle)
{
    // Declared before the processor and therefore destroyed after it, so the clock stays frozen
    // for the processor's whole life.
    const FrozenClock frozen; // the settle never passes, however slow the machine
    Vk05AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setEditorOpen (true);
    processor.startListening();

    feedSeconds (processor, 1.0, [] (juce::AudioBuffer<float>& b, int64_t at)
                 { fillNoise (b, (unsigned) at, 0.3f); });

    Vk05AudioProcessor::DisplaySpectra spectra;
    EXPECT_FALSE (processor.pullDisplaySpectra (spectra));
    EXPECT_EQ (processor.getListenState(), 0);
    EXPECT_TRUE (processor.isListenStartRequested());                            // still pending
    EXPECT_EQ (Vk05ProcessorTestAccess::samplesWaitingForWorker (processor), 0); // but drained
}

TEST (WorkerInsights, SwitchingInsightsOffResetsTheListenAndStopsHear)
{
    skipStartUpSettle();
    Vk05AudioProcessor processor;
    processor.setInsightsEnabled (true);
    EXPECT_TRUE (processor.isInsightsEnabled());

    // Both states are set directly, which spares the test a full listen.
    Vk05ProcessorTestAccess::setAuditionActive (processor, true);
    Vk05ProcessorTestAccess::setListenState (processor, Vk05AudioProcessor::ListenState::done);
    processor.setInsightsEnabled (false);
    EXPECT_FALSE (processor.isInsightsEnabled());
    // HEAR stops within the call itself, while the listen is reset by the worker and has to be
    // waited for.
    EXPECT_FALSE (processor.isAuditionActive());
    ASSERT_TRUE (waitUntil ([&]
                            { return processor.getListenState() == 0; }));

    // The focus can still be changed and read while insights are off.
    setParam (processor, "focus", 7.0f);
    EXPECT_EQ (processor.getFocusIndex(), 7);
}

// An offline render sends audio faster than the analysis can follow; the
// worker must still take a listen request between its hops.
TEST_F (Worker, AListenStartsWhileAudioArrivesFasterThanTheAnalysis)
{
    processor.setEditorOpen (true);
    std::atomic<bool> stop { false };

    std::thread render ([&]
                        {
                            juce::AudioBuffer<float> block (2, 512);
                            juce::MidiBuffer midi;

                            for (int64_t at = 0; ! stop.load(); at += 512)
                            {
                                fillNoise (block, (unsigned) at, 0.3f);
                                processor.processBlock (block, midi);
                            } });

    // Samples must be piling up before the request is made, or it could reach an idle worker and
    // prove nothing.
    ASSERT_TRUE (waitUntil ([&]
                            { return Vk05ProcessorTestAccess::samplesWaitingForWorker (processor) > 0; }));
    processor.startListening();
    // The outcome is kept and judged after the join, when the render thread no longer uses the
    // processor.
    const bool started = waitUntil ([&]
                                    { return processor.getListenState() == 1; });
    stop.store (true);
    render.join();

    EXPECT_TRUE (started);
}
