/*
 * Checks how a threshold learned from the signal reaches a band's "dthr" parameter. The learned
 * value waits in the processor until either the hand-off, which runs with the message loop, or a
 * direct deliverLearnedThresholds() call writes it. Whichever comes first takes the value, and
 * -1000 then stands for an empty slot. Some tests play a tone through a real learn, others publish
 * a value directly, and the message pump decides when the hand-off may run. Loading, saving,
 * destruction and undo are each tried around that wait.
 */
#include "processor/Parameters.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"
#include "support/WorkerDriver.h"

#include <gtest/gtest.h>

using namespace vk05test;
using Access = Vk05ProcessorTestAccess;

namespace
{
// Begins and ends are counted apart, so a test can tell one complete gesture from a begin without
// its end.
struct GestureCounter : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0, ends = 0;
};

// Bands count from 0 here but from 1 in the parameter IDs: band 2 reads "b3_dthr". The result is
// in plain dB, not the normalised 0 to 1 value.
float dthr (Vk05AudioProcessor& processor, int band)
{
    return processor.parameters.getRawParameterValue (vk05::bandParamId (band, "dthr"))->load();
}

// The worker triggers the hand-off on its next pass (every 20 ms at most).
bool waitForHandOff (Vk05AudioProcessor& processor)
{
    // Waits for the flag alone. The value must still be undelivered on return, because the callers
    // go on to deliver, drop or abandon it themselves.
    return waitUntil ([&processor]
                      { return Access::isHandOffPending (processor); });
}

// Pumps until the condition holds: the hand-off runs with the message loop.
bool pumpUntil (const std::function<bool()>& condition)
{
    // The condition is tested before each pump, and the 200 rounds are a cap, so a hand-off that
    // never comes fails the test instead of hanging it.
    for (int i = 0; i < 200 && ! condition(); ++i)
        pumpMessages (10);

    return condition();
}

// The state comes from a new processor, so everything except this threshold is at its default,
// including the band's "dyn" switch.
juce::MemoryBlock stateWithThreshold (int band, float db)
{
    Vk05AudioProcessor source;
    setParam (source, vk05::bandParamId (band, "dthr"), db);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}
} // namespace

TEST (LearnedThreshold, ReachesDthrWithNoEditorAsOneGestureOutsideTheHistory)
{
    Vk05AudioProcessor processor;
    pumpMessages (20);
    setParam (processor, "b3_dyn", 1.0f);
    // A start value far below what the tone can teach: once "dthr" rises above -99, the write has
    // happened.
    setParam (processor, "b3_dthr", -100.0f);
    processor.prepareToPlay (48000.0, 256);

    GestureCounter gestures;
    processor.parameters.getParameter ("b3_dthr")->addListener (&gestures);

    processor.requestLearn (2);
    juce::AudioBuffer<float> tone (2, 48000 * 4);
    fillSine (tone, 400.0, 48000.0, 0.1f);
    processInBlocks (processor, tone, 256);

    // Read before any pumping, while the value still waits. Reading it this way does not take it.
    const auto learned = Access::learnedThresholdDb (processor, 2);
    ASSERT_GT (learned, -40.0f);

    ASSERT_TRUE (pumpUntil ([&]
                            { return dthr (processor, 2) > -99.0f; }));
    // Rounding to the nearest 0.1 dB moves a value by up to 0.05, which this tolerance just
    // admits.
    EXPECT_NEAR (dthr (processor, 2), learned, 0.051f);
    EXPECT_EQ (Access::learnedThresholdDb (processor, 2), -1000.0f);

    // The editor's timer comes too late: nothing is left to write.
    EXPECT_EQ (processor.deliverLearnedThresholds()[2], -1000.0f);
    pumpMessages (30);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_FALSE (processor.getUndo().canUndo());

    // The counter is destroyed before the processor, so the parameter must not keep a pointer to
    // it.
    processor.parameters.getParameter ("b3_dthr")->removeListener (&gestures);
}

TEST (LearnedThreshold, TheEditorsTimerAndTheHandOffShareOneValue)
{
    Vk05AudioProcessor processor;
    Access::publishLearnedThreshold (processor, 3, -27.3f);
    ASSERT_TRUE (waitForHandOff (processor));

    // No messages are pumped after the wait, so this call gets to the value before the hand-off
    // does.
    const auto written = processor.deliverLearnedThresholds();
    EXPECT_EQ (written[3], -27.3f);
    EXPECT_NEAR (dthr (processor, 3), -27.3f, 1e-4f);

    // A different value on purpose: if the late hand-off still wrote -27.3, it would overwrite
    // this -50.
    setParam (processor, "b4_dthr", -50.0f);
    pumpMessages (50); // the hand-off posted earlier finds nothing left
    EXPECT_NEAR (dthr (processor, 3), -50.0f, 1e-4f);
}

TEST (LearnedThreshold, DestroyingTheProcessorWithAHandOffPendingIsSafe)
{
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<Vk05AudioProcessor>();
        Access::publishLearnedThreshold (*processor, 1, -20.0f);
        ASSERT_TRUE (waitForHandOff (*processor));

        processor.reset();
        pumpMessages (30); // a delivered hand-off would touch freed memory
    }
}

TEST (LearnedThreshold, AStateLoadDropsWhatWasLearnedBeforeIt)
{
    const auto saved = stateWithThreshold (3, -33.0f);

    {
        SCOPED_TRACE ("a value waiting for the message thread");
        Vk05AudioProcessor processor;
        Access::publishLearnedThreshold (processor, 3, -27.3f);
        ASSERT_TRUE (waitForHandOff (processor));

        // The load arrives while -27.3 is still waiting, so the loaded -33 must survive the
        // pumping that follows.
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        pumpMessages (50);
        EXPECT_NEAR (dthr (processor, 3), -33.0f, 1e-4f);
        EXPECT_EQ (processor.deliverLearnedThresholds()[3], -1000.0f);
    }

    {
        SCOPED_TRACE ("a learn asked for before the load, ending after it");
        Vk05AudioProcessor processor;
        setParam (processor, "b4_dyn", 1.0f);
        processor.prepareToPlay (48000.0, 256);
        // No audio has been processed yet, so the request is still open when the state is loaded.
        processor.requestLearn (3);

        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        // The loaded state switched the band's dynamics off again, as it was saved with the
        // default.
        setParam (processor, "b4_dyn", 1.0f);

        juce::AudioBuffer<float> tone (2, 48000 * 4);
        fillSine (tone, 1500.0, 48000.0, 0.1f);
        processInBlocks (processor, tone, 256);
        // The learn did run to its end; the checks below show that its result was discarded.
        EXPECT_FALSE (Access::isLearnRequested (processor, 3));

        pumpMessages (50);
        EXPECT_EQ (processor.deliverLearnedThresholds()[3], -1000.0f);
        EXPECT_NEAR (dthr (processor, 3), -33.0f, 1e-4f);
    }
}

TEST (LearnedThreshold, ASaveRightAfterLearningHoldsTheLearnedValue)
{
    Vk05AudioProcessor processor;
    Access::publishLearnedThreshold (processor, 4, -27.3f);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_NEAR (dthr (processor, 4), -40.0f, 1e-4f); // saving writes no parameter

    Vk05AudioProcessor restored;
    // The saved state must hold the waiting -27.3, although the live parameter still reads its
    // default of -40.
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (dthr (restored, 4), -27.3f, 1e-4f);

    // Once written, the parameter itself carries it.
    processor.deliverLearnedThresholds();
    processor.getStateInformation (saved);
    Vk05AudioProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (dthr (again, 4), -27.3f, 1e-4f);
}

TEST (LearnedThreshold, ADynamicUseStaysOneUndoStep)
{
    Vk05AudioProcessor processor;
    pumpMessages (20);
    auto& undo = processor.getUndo();

    velk::Insight cut;
    cut.valid = true;
    cut.suppressed = false;
    cut.kind = velk::InsightKind::bell;
    cut.frequencyHz = 2000.0f;
    cut.gainDb = -4.0f;
    cut.q = 2.0f;
    cut.dynamic = true;

    ASSERT_EQ (processor.applyInsight (cut, 3), 3);
    pumpMessages (30);
    // Applying a dynamic cut also asks for a learn on the band it used.
    EXPECT_TRUE (Access::isLearnRequested (processor, 3));

    // Seconds later the detector's level arrives, while the user drags another knob.
    auto& gain = *processor.parameters.getParameter ("b2_gain");
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.8f);
    // Delivered inside the open drag on purpose: the threshold write must not be recorded as part
    // of the gain's step.
    Access::publishLearnedThreshold (processor, 3, -25.0f);
    processor.deliverLearnedThresholds();
    gain.endChangeGesture();
    pumpMessages (30);
    EXPECT_NEAR (dthr (processor, 3), -25.0f, 1e-4f);

    // The drag is one step and holds no threshold; the USE is one step.
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (dthr (processor, 3), -25.0f, 1e-4f);
    EXPECT_NE (gain.getValue(), 0.8f);

    ASSERT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("b4_dyn")->load(), 0.0f);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_NEAR (dthr (processor, 3), -25.0f, 1e-4f); // measured, not the user's edit
}
