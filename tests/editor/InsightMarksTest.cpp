#include "editor/ActionTestSupport.h"

#include "editor/ListenDriver.h"
#include "tests/support/PinkNoise.h"
#include "tests/support/WorkerDriver.h"

#include <thread>

using namespace vk05edtest;

// USE, DISMISS and SKIP marks: kept by the processor beside the findings, so a
// reopened window shows them; tied to what the band carries, so undo takes a
// DONE away and redo brings it back.

namespace
{
juce::KeyPress undoKey (bool redo)
{
    return juce::KeyPress ('z', juce::ModifierKeys (juce::ModifierKeys::commandModifier | (redo ? juce::ModifierKeys::shiftModifier : 0)), 0);
}

/** One processor whose editor can be closed and opened again. */
struct ReopenFixture : ::testing::Test
{
    ReopenFixture() { vk05test::skipStartUpSettle(); }

    void reopen()
    {
        f.editor.reset();
        vk05test::pumpMessages (2);
        f.openEditor();
        Access::tickUntilStartupDone (*f.editor);

        for (int i = 0; i < 3; ++i)
            Access::tick (*f.editor);
    }

    /** Picks the area the keys act on, as a click in the note does, and ticks the keys. */
    void pick (int area)
    {
        Access::note (e()).pickedArea = area;
        Access::tick (e());
    }

    void settleUndo() { vk05test::pumpMessages (60); }

    Editor& e() { return f.e(); }
    Vk05AudioProcessor& p() { return f.p(); }

    StartedEditor f;
};

using InsightMarksReopen = ReopenFixture;
} // namespace

//==============================================================================
TEST_F (InsightMarksReopen, AUsedRingStaysDoneAndCannotBeUsedTwice)
{
    // LISTEN from the window, the record played from an audio thread.
    const int generation = p().getInsightsGeneration();
    e().listenKeyClicked();
    ASSERT_TRUE (vk05uitest::waitFor ([this]
                                      { return p().getListenState() == (int) Vk05AudioProcessor::ListenState::listening; }));

    auto signal = vk05test::pinkNoise (16.0, 3000.0);
    std::thread audio ([this, &signal]
                       { vk05test::feedWorker (p(), signal); });
    const bool done = vk05uitest::waitFor ([this, generation]
                                           { return p().getInsightsGeneration() > generation && p().getListenState() == (int) Vk05AudioProcessor::ListenState::done; });
    audio.join();
    ASSERT_TRUE (done);

    for (int i = 0; i < 3; ++i)
        Access::tick (e());

    int ringArea = -1;

    for (int a = 0; a < 3; ++a)
        if (Access::strip (e()).suggestions[(size_t) a].title.startsWith ("Ring around 3.0 kHz"))
            ringArea = a;

    ASSERT_GE (ringArea, 0);
    pick (ringArea);
    ASSERT_TRUE (Access::useKey (e()).isEnabled());

    settleUndo();
    Access::useKey (e()).onClick();
    const int band = Access::appliedBand (e(), ringArea);
    ASSERT_GE (band, 0);
    const auto status = e().statusText (ringArea);
    ASSERT_TRUE (status.startsWith ("DONE ON ")) << status;

    // Whatever another band holds must stay as it is when the reopened window is used.
    float before[vk05::numBands];

    for (int b = 0; b < vk05::numBands; ++b)
        before[b] = plain (p(), vk05::bandParamId (b, "gain"));

    {
        // Audio keeps playing while the window closes and opens again.
        AudioFeeder playing (p(), AudioFeeder::noise());
        reopen();
    }

    EXPECT_EQ (Access::strip (e()).suggestions[(size_t) ringArea].title.substring (0, 19), "Ring around 3.0 kHz");
    EXPECT_EQ (e().statusText (ringArea), status);
    EXPECT_EQ (Access::appliedBand (e(), ringArea), band);
    EXPECT_EQ (Access::strip (e()).appliedBand[ringArea], band);

    pick (ringArea);
    ASSERT_EQ (e().activeArea(), ringArea);
    EXPECT_FALSE (Access::useKey (e()).isEnabled());

    // Even a USE that reaches the action does not put the move on a second band.
    e().useSuggestion (ringArea);
    Access::useKey (e()).onClick();

    for (int b = 0; b < vk05::numBands; ++b)
        EXPECT_FLOAT_EQ (plain (p(), vk05::bandParamId (b, "gain")), before[b]) << "band " << b + 1;

    EXPECT_EQ (e().statusText (ringArea), status);
}

TEST_F (InsightMarksReopen, DismissAndSkipSurviveTheWindow)
{
    p().setInsightsEnabled (true);
    setListenState (p(), Vk05AudioProcessor::ListenState::done);

    // A numbered list: 1 kHz is used, then 250 Hz is dismissed; 1 kHz moves up a place.
    std::vector<velk::Insight> all { bell (250.0f, -4.0f), bell (1000.0f, -3.0f), bell (6000.0f, 2.0f), bell (120.0f, -2.0f) };
    publishInsights (p(), {}, all, true);
    Access::tick (e());
    ASSERT_FLOAT_EQ (Access::strip (e()).suggestions[1].frequencyHz, 1000.0f);

    e().useSuggestion (1);
    const int band = Access::appliedBand (e(), 1);
    ASSERT_GE (band, 0);

    e().dismissSuggestion (0);
    ASSERT_FLOAT_EQ (Access::strip (e()).suggestions[0].frequencyHz, 1000.0f);
    ASSERT_EQ (Access::appliedBand (e(), 0), band);
    const juce::String statuses[] { e().statusText (0), e().statusText (1), e().statusText (2) };

    reopen();

    for (int a = 0; a < 3; ++a)
        EXPECT_EQ (e().statusText (a), statuses[a]) << "area " << a;

    EXPECT_FLOAT_EQ (Access::strip (e()).suggestions[0].frequencyHz, 1000.0f) << "the dismissed finding came back";
    EXPECT_EQ (Access::strip (e()).appliedBand[0], band);
    EXPECT_EQ (Access::strip (e()).appliedBand[1], -1);

    // A comparison list: SKIP moves from Low to Mid, and the reopened window stays on Mid.
    publishInsights (p(), areas (bell (100.0f, -3.0f), bell (1000.0f, -2.0f), bell (8000.0f, 2.0f)), {}, false);
    Vk05ProcessorTestAccess::bumpInsightsGeneration (p());
    Access::tick (e());
    Access::note (e()).pickedArea = -1;
    Access::tick (e());
    ASSERT_EQ (e().activeArea(), 0);
    Access::skipKey (e()).onClick();
    Access::tick (e());
    ASSERT_EQ (e().activeArea(), 1);

    reopen();
    EXPECT_EQ (e().activeArea(), 1);

    // A new generation of findings starts without marks.
    Vk05ProcessorTestAccess::bumpInsightsGeneration (p());
    Access::tick (e());
    EXPECT_EQ (p().getSkippedTo(), -1);
    reopen();
    EXPECT_EQ (e().activeArea(), 0);
}

//==============================================================================
namespace
{
struct InsightMarksUndo : ::testing::Test
{
    InsightMarksUndo()
    {
        p.setInsightsEnabled (true);
        setListenState (p, Vk05AudioProcessor::ListenState::done);
    }

    /** The worker's findings, as the timer copies them in. */
    void show (const velk::InsightSet& set)
    {
        publishInsights (p, set, {}, false);
        Vk05ProcessorTestAccess::bumpInsightsGeneration (p);
        Access::tick (e);
        Access::note (e).pickedArea = 1;
        Access::tick (e);
    }

    /** The status line and the USE key agree: done, or offered again. */
    void expectDone (bool done, const juce::String& name)
    {
        Access::tick (e);
        EXPECT_EQ (e.statusText (1) == "DONE ON " + name, done) << e.statusText (1);
        EXPECT_EQ (Access::strip (e).appliedBand[1] >= 0, done);
        EXPECT_EQ (Access::useKey (e).isEnabled(), ! done);
    }

    StartedEditor f;
    Editor& e = f.e();
    Vk05AudioProcessor& p = f.p();
};
} // namespace

TEST_F (InsightMarksUndo, UndoTakesTheDoneAwayAndRedoBringsItBack)
{
    struct Case
    {
        const char* what;
        velk::Insight record;
        const char* band;
    };

    auto dynamicCut = bell (420.0f, -6.0f);
    dynamicCut.dynamic = true;

    for (const auto& c : { Case { "a cut", bell (420.0f, -6.0f), "LMID" }, Case { "a dynamic cut", dynamicCut, "LMID" }, Case { "a high-pass", finding (velk::InsightKind::highPass, 120.0f, 0.0f), "HPF" } })
    {
        SCOPED_TRACE (c.what);
        show (areas (nothing(), c.record, nothing()));
        vk05test::pumpMessages (60);

        e.useSuggestion (1);
        expectDone (true, c.band);
        vk05test::pumpMessages (60);

        ASSERT_TRUE (e.keyPressed (undoKey (false)));
        expectDone (false, c.band);

        ASSERT_TRUE (e.keyPressed (undoKey (true)));
        expectDone (true, c.band);

        // Leave the band as it was for the next case.
        ASSERT_TRUE (e.keyPressed (undoKey (false)));
        expectDone (false, c.band);
    }
}

TEST_F (InsightMarksUndo, AKnobTurnedBackOrALoadedStateTakesTheDoneAway)
{
    juce::MemoryBlock flat;
    p.getStateInformation (flat);

    show (areas (nothing(), bell (420.0f, -6.0f), nothing()));
    e.useSuggestion (1);
    expectDone (true, "LMID");

    // The gain knob back to 0 dB by hand.
    auto& gain = Access::bandGainKnob (e, 2);
    gain.setValue (0.0, juce::sendNotificationSync);
    expectDone (false, "LMID");

    // USE again puts it on the band once more; a state load takes it off.
    e.useSuggestion (1);
    expectDone (true, "LMID");
    // (A load also resets the listen, so the keys may have no area left to act on.)
    p.setStateInformation (flat.getData(), (int) flat.getSize());
    vk05test::pumpMessages (5);
    Access::tick (e);
    EXPECT_EQ (Access::appliedBand (e, 1), -1);
    EXPECT_EQ (Access::strip (e).appliedBand[1], -1);
}
