/*
 * Checks how a finished listen is judged: by the peak and hole rules that belong to the focus, or
 * by comparison with a loaded reference. It also checks when that judgement happens and at which
 * sample rate. The fixture stops the worker, so the test thread can load a prepared listen and run
 * the evaluation steps itself; one test restarts the worker to see a listen end by itself.
 * Expected findings come from calling the analysis functions directly on the same listen, and are
 * then compared with what the processor publishes.
 */
#include "analysis/PeakFindings.h"
#include "analysis/ReferenceComparison.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"
#include "support/SyntheticListen.h"
#include "support/WorkerDriver.h"

#include <gtest/gtest.h>

using namespace vk05test;
using Access = Vk05ProcessorTestAccess;

namespace
{
constexpr double listenRate = 48000.0;

// The worker stopped and settled: the test thread runs its steps.
struct Evaluation : ::testing::Test
{
    Evaluation()
    {
        // The worker goes first: from here on no second thread touches the state that the tests
        // set through Access.
        Access::stopWorker (processor);
        Access::settle (processor);
        processor.prepareToPlay (listenRate, 512);
    }

    // Each call builds a new profile with the same content. Handing over a second one therefore
    // counts as another reference, although it gives the same findings.
    static std::shared_ptr<velk::ReferenceProfile> reference()
    {
        auto profile = velk::makeReferenceProfile();
        profile->bandCount = 218;
        profile->name = "Reference";
        return profile;
    }

    // Two peaks and a hole, so every rule set and the comparison have something to say.
    std::unique_ptr<velk::SpectrumAccumulator> listen = makeSteadyListen ({ bump (80, 8.0f, 1), bump (120, 6.0f), bump (150, -6.0f, 1) });
    Vk05AudioProcessor processor;
    // A member rather than a local, so the waitUntil conditions that capture this can read it.
    int generation = 0;
};

// What the processor should publish without a comparison: peaks found with the given rule set,
// merged with the holes, which do not depend on the rule set.
std::vector<velk::Insight> peakRules (const velk::SpectrumAccumulator& listen, int ruleSet, double rate)
{
    return velk::mergePeakAndHoleFindings (velk::findPeakInsights ({}, listen, ruleSet, rate), velk::findHoleInsights (listen, rate));
}

// Order counts, and floats are compared exactly, because both sides come from the same calculation
// on the same data. Fields other than these four are not looked at.
bool sameFindings (const std::vector<velk::Insight>& a, const std::vector<velk::Insight>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].title != b[i].title || a[i].frequencyHz != b[i].frequencyHz || a[i].score != b[i].score
            || a[i].confidence != b[i].confidence)
            return false;

    return true;
}

bool sameFindings (const velk::InsightSet& a, const velk::InsightSet& b)
{
    return sameFindings (std::vector<velk::Insight> (a.begin(), a.end()), std::vector<velk::Insight> (b.begin(), b.end()));
}
} // namespace

TEST_F (Evaluation, EachFocusRunsItsRuleSetAndOnlyTheWholeMixFocusesCompare)
{
    // The rule sets must tell this listen apart, or the table proves nothing.
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            ASSERT_FALSE (sameFindings (peakRules (*listen, a, listenRate), peakRules (*listen, b, listenRate))) << a << " " << b;

    // Focus and rule set are separate numbers: focuses 2, 4 and 7 share rule set 4, and focuses 3
    // and 6 share rule set 3.
    struct Case
    {
        int focus;
        int ruleSet;
        bool comparesWithReference; // when a reference is loaded
    };

    const Case cases[] = {
        { 0, 0, true },  // Mix
        { 1, 1, false }, // Vocal keeps the peak rules with a reference
        { 2, 4, false }, // Guitar
        { 3, 3, false }, // Snare
        { 4, 4, false }, // Reverb
        { 5, 2, false }, // Bass
        { 6, 3, true },  // Drum Bus
        { 7, 4, true },  // Keys
    };

    for (const auto withReference : { false, true })
    {
        // A null profile takes the reference away, so the first round runs without one.
        processor.setReferenceProfile (withReference ? reference() : nullptr);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String ("focus ") + juce::String (c.focus) + (withReference ? " with a reference" : ""));
            setParam (processor, "focus", (float) c.focus);
            // The finished listen is loaded anew after the focus is set, so each case is evaluated
            // from the same starting point.
            Access::finishListen (processor, *listen, listenRate);
            Access::evaluateInsights (processor);

            if (withReference && c.comparesWithReference)
            {
                EXPECT_FALSE (Access::usesPeakRules (processor));
                // A comparison leaves the full list empty; its findings are in the set that
                // getCurrentInsights returns.
                EXPECT_TRUE (Access::allInsights (processor).empty());
                EXPECT_TRUE (sameFindings (processor.getCurrentInsights(),
                                           velk::compareWithReference ({}, *listen, c.focus, listenRate, reference().get())));
            }
            else
            {
                EXPECT_TRUE (Access::usesPeakRules (processor));
                // The full list is checked here, not the shown findings, which are a selection of
                // three.
                EXPECT_TRUE (sameFindings (Access::allInsights (processor), peakRules (*listen, c.ruleSet, listenRate)));
            }
        }
    }
}

TEST_F (Evaluation, AReferenceArrivingDuringAListenWaitsForItsEnd)
{
    Access::startListen (processor, *listen, listenRate);
    generation = processor.getInsightsGeneration();

    processor.setReferenceProfile (reference());
    // This step meets the new reference in the middle of a listen: it must neither publish a
    // result nor end the listen.
    Access::runAnalysisStep (processor);
    EXPECT_EQ (processor.getInsightsGeneration(), generation);
    EXPECT_EQ (processor.getListenState(), (int) Vk05AudioProcessor::ListenState::listening);

    // The listen ends with its next hop of signal, judged against the reference.
    Access::setListenElapsed (processor, 14.99f);
    // The elapsed time is set while the worker is still stopped. The 2048 samples fed next last
    // about 0.043 s at 48 kHz and carry the listen from 14.99 past 15 seconds.
    Access::restartWorker (processor);

    juce::AudioBuffer<float> hop (2, 2048);
    fillNoise (hop, 7, 0.3f);
    feedWorker (processor, hop);
    ASSERT_TRUE (waitUntil ([this]
                            { return processor.getInsightsGeneration() == generation + 1; }));
    EXPECT_EQ (processor.getListenState(), (int) Vk05AudioProcessor::ListenState::done);
    EXPECT_FALSE (Access::usesPeakRules (processor));

    // Once the listen is done, another reference is judged at once.
    processor.setReferenceProfile (reference());
    // No audio is fed this time: the new reference alone brings the next evaluation.
    EXPECT_TRUE (waitUntil ([this]
                            { return processor.getInsightsGeneration() == generation + 2; }));
}

TEST_F (Evaluation, AFinishedListenIsJudgedAtTheRateItWasTakenAt)
{
    const auto ref = reference();
    const auto atListenRate = velk::compareWithReference ({}, *listen, 0, listenRate, ref.get());
    // The two rates must give different findings for this listen, or the test would pass whichever
    // rate the processor used.
    ASSERT_FALSE (sameFindings (atListenRate, velk::compareWithReference ({}, *listen, 0, 96000.0, ref.get())));

    Access::finishListen (processor, *listen, listenRate);
    // The rate changes after the listen has finished, and the listen must survive it. The
    // reference then triggers the first evaluation, so the generation is 1.
    processor.prepareToPlay (96000.0, 512);
    processor.setReferenceProfile (ref);
    Access::runAnalysisStep (processor);

    EXPECT_EQ (processor.getInsightsGeneration(), 1);
    EXPECT_TRUE (sameFindings (processor.getCurrentInsights(), atListenRate));
}
