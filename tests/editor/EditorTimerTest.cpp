/*
 * Checks what the editor's timer callback carries from the processor to the screen: meter levels,
 * spectra, listen progress, learned values, key states and the compare flag. The tests change the
 * processor or feed it audio, run ticks by hand and then read the panels through the access
 * struct. Audio and analysis advance apart from the ticks, so such tests wait on a condition and
 * tick once more before checking. Tests that need exact counts let the editor settle first.
 */
#include "tests/editor/EditorTestAccess.h"
#include "tests/panels/PanelTestSupport.h"

#include "tests/editor/ListenDriver.h"

#include <algorithm>
#include <cmath>

using namespace vk05edtest;

namespace
{
/** Counts the change gestures a parameter goes through. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers its own address, so the counter must stay in place and the parameter must outlive
    // it.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { starting ? ++begins : ++ends; }

    juce::AudioProcessorParameter& parameter;
    // Atomic, because parameter callbacks may arrive on a thread other than the test's.
    std::atomic<int> begins { 0 }, ends { 0 }, changes { 0 };
};

/** Ticks the editor while the message loop runs, about as often as its own timer would. */
void tickWhilePumping (Editor& e, int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        // Messages go first, so the tick sees what they have changed.
        vk05test::pumpMessages (3);
        Access::tick (e);
    }
}
} // namespace

TEST (EditorTimer, MetersRiseWithAToneAndFallAfterIt)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();

    {
        // A sine of amplitude 0.5 peaks near -6 dB, which leaves room above the -12 dB the wait
        // asks for. The feeder lives only in this block, so the tone has ended when the fall is
        // measured.
        AudioFeeder tone (*f.processor, AudioFeeder::sine (1000.0, 0.5f));
        ASSERT_TRUE (vk05uitest::waitFor ([&]
                                          {
                                              Access::tick (e);
                                              return vk05test::PanelAccess::shownDb (Access::outputMeter (e)) > -12.0f; }));
    }

    EXPECT_GT (vk05test::PanelAccess::shownDb (Access::inputMeter (e)), -12.0f);
    const float top = vk05test::PanelAccess::shownDb (Access::outputMeter (e));

    Access::tick (e);
    Access::tick (e); // anything still in flight from the tone is taken
    const float afterTone = vk05test::PanelAccess::shownDb (Access::outputMeter (e));

    // 20 ticks at 0.8 dB make 16 dB: a bar at -6 dB should end at -22 dB.
    for (int i = 0; i < 20; ++i)
        Access::tick (e);

    EXPECT_LE (afterTone, top);
    EXPECT_NEAR (vk05test::PanelAccess::shownDb (Access::outputMeter (e)), afterTone - 20 * 0.8f, 0.01f); // falls 0.8 dB a tick
}

TEST (EditorTimer, TheGraphGetsNewSpectraWhileAudioPlays)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();
    // Fatal, so that the signal seen later must come from the tone.
    ASSERT_FALSE (Access::graph (e).hasSignal);

    // Display point p shows 20 * 1000^(p / 512) Hz: 1 kHz is point 290.
    const auto pointOf = [] (double hz)
    { return juce::roundToInt (512.0 * std::log (hz / 20.0) / std::log (1000.0)); };

    AudioFeeder tone (*f.processor, AudioFeeder::sine (1000.0, 0.5f));
    vk05platform::advanceClockForTesting (6000.0);
    // A reference to the graph's own data, so each tick's update shows through it in the wait
    // below.
    const auto& db = Access::graph (e).outputDb;
    // The spectrum needs several ticks to build up, so the wait asks for a clear peak, 1 kHz at
    // least 30 dB above 100 Hz (point 119), and not just for any signal.
    const bool shown = vk05uitest::waitFor ([&]
                                            {
                                                Access::tick (e);
                                                return Access::graph (e).hasSignal && db[pointOf (1000.0)] > db[pointOf (100.0)] + 30.0f; });
    ASSERT_TRUE (shown) << "1 kHz " << db[pointOf (1000.0)] << " dB, 100 Hz " << db[pointOf (100.0)] << " dB";

    // The tone is where the graph draws it, and stands well above the far ends.
    const auto loudest = (int) (std::max_element (std::begin (db), std::end (db)) - std::begin (db));
    // Eight points are a factor of 1000^(8 / 512), about 1.11, so the peak may lie roughly 11
    // percent to either side of 1 kHz.
    EXPECT_NEAR (loudest, pointOf (1000.0), 8);
    EXPECT_GT (db[pointOf (1000.0)], db[pointOf (10000.0)] + 30.0f);
}

TEST (EditorTimer, WithoutNewSpectraTheGraphRepaintsEveryTenthTick)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();
    // Start-up slices could repaint the graph themselves and spoil the count.
    Access::tickUntilStartupDone (e);

    for (int i = 0; i < 5; ++i)
        Access::tick (e); // the marked area settles

    const int repaints = Access::graphRepaints (e);
    const int idle = Access::idleTicks (e);

    for (int i = 0; i < 40; ++i)
        Access::tick (e);

    // No audio is fed, so each of the 40 ticks has to count as idle.
    EXPECT_EQ (Access::idleTicks (e), idle + 40);
    // Any 40 ticks in a row hold exactly four tenth ticks, so the result does not depend on where
    // the count stood.
    EXPECT_EQ (Access::graphRepaints (e), repaints + 4);
}

TEST (EditorTimer, ListenStatusFollowsTheListen)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;
    f.showWindow();

    Access::tick (e);
    EXPECT_TRUE (Access::listenStatus (e).idle);
    EXPECT_FALSE (Access::listenStatus (e).insightsOn);

    ListenDriver listen (p);
    // Insights were off in the check above; here they go on before the listen starts.
    p.setInsightsEnabled (true);
    p.startListening();

    // Ticks inside the wait, because the panel's seconds change only when a tick copies them.
    ASSERT_TRUE (listen.feedUntil ([&]
                                   {
                                       Access::tick (e);
                                       EXPECT_TRUE (Access::strip (e).listening || p.getListenState() == 0); // asked for counts too
                                       return Access::listenStatus (e).seconds > 1.0f; }));
    Access::tick (e); // a tick reads the progress before the seconds, which the worker writes first
    EXPECT_GT (Access::listenStatus (e).progress, 0.0f);
    EXPECT_TRUE (Access::listenStatus (e).listening);

    // This wait does not tick, so the panel still shows the old state when the processor reaches
    // 2; the next tick has to bring it over.
    ASSERT_TRUE (listen.feedUntil ([&]
                                   { return p.getListenState() == 2; }));
    Access::tick (e);
    EXPECT_TRUE (Access::listenStatus (e).listened);
    EXPECT_FALSE (Access::listenStatus (e).listening);
    EXPECT_TRUE (Access::graph (e).showSuggestions);
}

TEST (EditorTimer, ALearnedThresholdIsWrittenOnceAsOneGesture)
{
    // Learned with the editor closed or open, whichever side takes the value writes it once.
    for (const bool openWhileLearning : { false, true })
    {
        SCOPED_TRACE (openWhileLearning);
        EditorFixture f;
        auto& p = *f.processor;

        // Closed before learning starts, so no editor is there to take the value.
        if (! openWhileLearning)
            f.editor.reset();

        auto* dthr = p.parameters.getParameter ("b3_dthr");
        // getValue gives the normalised value from 0 to 1, which is enough to see that it changed.
        const float before = dthr->getValue();
        // Declared after the fixture and so destroyed before it, while the parameter still exists.
        GestureCounter gestures (*dthr);

        vk05test::setParam (p, "b3_on", 1.0f);
        vk05test::setParam (p, "b3_dyn", 1.0f);
        // The request counts from 0, so 2 belongs to the parameters that start with "b3".
        p.requestLearn (2);

        {
            // The wait counts samples, 48000 * 4 = 192000 or four seconds of audio, so a slow
            // machine learns from the same amount.
            AudioFeeder noise (p, AudioFeeder::noise (0.3f));
            ASSERT_TRUE (vk05uitest::waitFor ([&]
                                              { return noise.samplesPlayed.load() > 48000 * 4; }));
        }

        // The value was learned with no editor open; this new one must neither lose it nor write
        // it a second time.
        if (! openWhileLearning)
            f.openEditor();

        auto& e = *f.editor;
        f.showWindow();
        Access::tick (e); // the first full tick
        // Gives messages posted by the tick time to arrive before the gestures are counted.
        vk05test::pumpMessages (20);

        EXPECT_NE (dthr->getValue(), before);
        EXPECT_EQ (gestures.begins.load(), 1);
        EXPECT_EQ (gestures.ends.load(), 1);

        // Ten more ticks with the message loop running: a value taken again on a later tick would
        // raise the count to 2.
        tickWhilePumping (e, 10);
        EXPECT_EQ (gestures.begins.load(), 1);
    }
}

TEST (EditorTimer, RouteKeysEnableByTheActiveFinding)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();

    ListenDriver listen (*f.processor);
    // Finished and taken up by one tick first, so that no change of listen state later copies real
    // results over the hand-made ones.
    ASSERT_TRUE (listen.runToEnd());
    Access::tick (e);

    // Sets only these three fields and leaves the others at their defaults.
    const auto record = [] (bool valid, bool suppressed)
    {
        velk::Insight r;
        r.valid = valid;
        r.suppressed = suppressed;
        r.number = 0;
        return r;
    };

    struct Case
    {
        velk::Insight area0;
        int applied0;
        bool hear, use, skip;
        const char* what;
    };

    // Skip needs a valid record, hear also needs it not suppressed, and use needs in addition that
    // no target is marked. The last case shows that suppressed alone enables nothing.
    const Case cases[] = {
        { record (true, false), -1, true, true, true, "live finding" },
        { record (true, false), 2, true, false, true, "already used" },
        { record (true, true), -1, false, false, true, "text only" },
        { record (false, true), -1, false, false, false, "nothing listed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& strip = Access::strip (e);
        // Clears all areas, so that nothing from the real listen or the previous case can become
        // the active finding.
        strip.suggestions = {};
        strip.suggestions[0] = c.area0;
        // With no hold, area 0 current and nothing picked in the note, the keys have to follow
        // area 0.
        strip.holdArea = false;
        strip.currentArea = 0;
        Access::note (e).pickedArea = -1;
        // The marks live in the processor and outlast a case, so each case sets its own; -1
        // removes the mark.
        Access::markApplied (e, 0, c.applied0);

        Access::tick (e);
        EXPECT_EQ (Access::hearKey (e).isEnabled(), c.hear);
        EXPECT_EQ (Access::useKey (e).isEnabled(), c.use);
        EXPECT_EQ (Access::skipKey (e).isEnabled(), c.skip);
    }
}

TEST (EditorTimer, ANewGenerationStopsHearAndClearsTheMarks)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;
    f.showWindow();

    ListenDriver listen (p);
    ASSERT_TRUE (listen.runToEnd());
    Access::tick (e);

    // Marks set by hand in four places, on different areas, so that each reset is checked by
    // itself.
    Access::hearArea (e) = 1;
    Access::markApplied (e, 0, 3);
    Access::strip (e).swapBand[1] = 2;
    Access::strip (e).busyNote[2] = "busy";

    // A listen-state change alone only copies results; a new generation resets the marks.
    Access::tick (e);
    EXPECT_EQ (Access::appliedBand (e, 0), 3);

    // Read before the profile changes, since the new results arrive later and only a difference
    // shows that they are there.
    const int generation = p.getInsightsGeneration();
    p.setReferenceProfile (velk::makeReferenceProfile());
    ASSERT_TRUE (vk05uitest::waitFor ([&]
                                      { return p.getInsightsGeneration() != generation; }));
    Access::tick (e);

    EXPECT_EQ (Access::hearArea (e), -1);
    EXPECT_EQ (Access::appliedBand (e, 0), -1);
    // The strip holds its own copy of the mark, which has to be cleared along with the
    // processor's.
    EXPECT_EQ (Access::strip (e).appliedBand[0], -1);
    EXPECT_EQ (Access::strip (e).swapBand[1], -1);
    EXPECT_TRUE (Access::strip (e).busyNote[2].isEmpty());
}

TEST (EditorTimer, ReferencePanelIsNeverWantedForAFocusWithoutReferences)
{
    struct Case
    {
        float focus;
        bool wanted;
    };

    const Case cases[] = { { 0.0f, true }, { 1.0f, false }, { 5.0f, false }, { 6.0f, true }, { 7.0f, true } };
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.focus);
        vk05test::setParam (*f.processor, "focus", c.focus);
        // Asked for again in each round, so a false result comes from the focus and not from an
        // earlier round having closed the panel.
        Access::referencePanelShown (e) = true;
        Access::tick (e);
        EXPECT_EQ (Access::strip (e).referenceFlag, c.wanted);
        EXPECT_EQ (Access::referenceBar (e).applies, c.wanted);
    }
}

TEST (EditorTimer, CompareReadoutText)
{
    struct Case
    {
        float db;
        const char* text;
    };

    // The sign depends on the rounded value: 0.04 becomes 0.0 and has none, while 0.05 becomes 0.1
    // and gets a plus.
    const Case cases[] = {
        { 0.04f, "EQ OUT, LEVEL MATCHED 0.0 DB" },
        { 0.05f, "EQ OUT, LEVEL MATCHED +0.1 DB" },
        { 2.26f, "EQ OUT, LEVEL MATCHED +2.3 DB" },
        { -1.5f, "EQ OUT, LEVEL MATCHED -1.5 DB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Editor::compareReadoutText (c.db), juce::String (c.text)) << c.db;

    EXPECT_EQ (vk05layout::compareReadout, juce::Rectangle<int> (572, 699, 250, 14)); // the box the text is drawn in
}

TEST (EditorTimer, CompareFlagReachesTheButtonAndTheGraph)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();

    f.processor->setCompareOn (true);
    Access::tick (e);
    EXPECT_TRUE (Access::compareButton (e).getToggleState());
    // 0.55 * 255 is 140.25, and 140 / 255 reads back as 0.549, so one byte step is allowed.
    EXPECT_NEAR (Access::graph (e).getAlpha(), 0.55f, 1.0f / 255.0f); // kept as a byte

    f.processor->setCompareOn (false);
    Access::tick (e);
    EXPECT_FALSE (Access::compareButton (e).getToggleState());
    // Full alpha is 255, which converts back to 1 without loss.
    EXPECT_FLOAT_EQ (Access::graph (e).getAlpha(), 1.0f);
}
