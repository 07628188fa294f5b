/*
 * Runs the editor's actions on findings (USE, DISMISS, HEAR, SKIP, the listen key, the Insights
 * switch and the more list) and checks the parameters, marks and status lines they leave. Tests
 * put findings into the strip and graph with show(), or into the processor with publishInsights(),
 * then call the action and read the result back. Areas are numbered 0 to 2, bands count from 0,
 * and -1 stands for no area, band or swap. Ticks are run by hand where a test needs one, since the
 * timer copies the processor's findings into the editor.
 */
#include "editor/ActionTestSupport.h"

#include "analysis/InsightText.h"

#include <functional>

using namespace vk05edtest;

namespace
{
using Kind = velk::InsightKind;
using vk05::bandParamId;

// f has to stay the first member: the references below bind to what it owns, and members are
// initialised in the order of declaration. strip is fetched through e, so it comes after e for the
// same reason.
struct InsightActions : ::testing::Test
{
    StartedEditor f;
    Editor& e = f.e();
    Vk05AudioProcessor& p = f.p();
    velkui::InsightStrip& strip = Access::strip (e);

    /** The strip shows the set (and the graph too), as the timer would have copied it. */
    void show (const velk::InsightSet& set)
    {
        // Only the editor's copies change. A test that dismisses has to publish to the processor
        // as well, since a dismiss refills the strip from the processor's list.
        strip.suggestions = set;
        Access::graph (e).suggestions = set;
    }

    /** Insights on with a finished listen, so the keys have an area to act on. */
    void listened()
    {
        // No listen is run here, so the findings still have to come from show() or
        // publishInsights().
        p.setInsightsEnabled (true);
        setListenState (p, Vk05AudioProcessor::ListenState::done);
    }

    /** Lets the undo commit what the gestures so far have changed. */
    void settleUndo() { vk05test::pumpMessages (60); }
};

// The sign of airDb decides the wording: 2 dB ends the status line in HF UP, -1 dB in HF DOWN.
velk::Insight withAir (velk::Insight r, float airDb)
{
    r.hasAirShelf = true;
    r.airGainDb = airDb;
    return r;
}

// With a cut the status line then asks for DYN ON; with a boost the flag makes no difference to it
// and a clock position is given.
velk::Insight dynamic (velk::Insight r)
{
    r.dynamic = true;
    r.swingDb = 6.0f;
    return r;
}
} // namespace

//==============================================================================
TEST_F (InsightActions, StatusLineForEveryState)
{
    struct Case
    {
        const char* name;
        velk::Insight record;
        std::function<void (Editor&, Vk05AudioProcessor&)> setUp;
        const char* expected;
    };

    // The bands are captured by value because the returned function runs after this call's
    // argument is gone. 3 dB of gain is enough for a band to count as busy; 2 and 3 here are the
    // parameters b3_ and b4_.
    const auto busyBands = [] (std::vector<int> bands)
    {
        return [bands] (Editor&, Vk05AudioProcessor& proc)
        {
            for (auto b : bands)
                setPlain (proc, bandParamId (b, "gain"), 3.0f);
        };
    };

    // Targets are not only bands: 2 is LMID, while 6 and 7 are the high-pass and the low-pass.
    const auto applied = [] (int target)
    {
        return [target] (Editor& ed, Vk05AudioProcessor&)
        { Access::markApplied (ed, 1, target); };
    };

    // The status line goes by the presence of a note and by the swap band, not by the note's
    // words: -1 asks for a free band, 4 names HM.
    const auto busy = [] (int swap)
    {
        return [swap] (Editor& ed, Vk05AudioProcessor&)
        {
            Access::strip (ed).busyNote[1] = "a busy note";
            Access::strip (ed).swapBand[1] = swap;
        };
    };

    // The clock position is 12 plus five hours times the knob position, rounded: -0.405 * 5 is
    // about -2, so 10 o'clock, and the ends at -1 and +1 give 7 and 5. A gain past the end, such
    // as -30 dB, stays at 7.
    const Case cases[] = {
        // 400 Hz is the nearest knob frequency; -6 dB is position -0.405 on band 3's taper.
        { "the example", bell (420.0f, -6.0f), {}, "LMID 400 TO 10 O'CLOCK" },
        { "full cut", bell (420.0f, -16.3f), {}, "LMID 400 TO 7 O'CLOCK" },
        { "past the full cut", bell (420.0f, -30.0f), {}, "LMID 400 TO 7 O'CLOCK" },
        { "0 dB", bell (420.0f, 0.0f), {}, "LMID 400 TO 12 O'CLOCK" },
        { "full boost", bell (420.0f, 16.3f), {}, "LMID 400 TO 5 O'CLOCK" },
        { "knob 48 Hz is printed 45", bell (50.0f, -3.0f), {}, "LM 45 TO 11 O'CLOCK" },
        { "knob 1060 Hz is printed 1k", bell (1100.0f, -6.0f), busyBands ({ 2, 3 }), "HM 1k TO 10 O'CLOCK" },
        { "a low shelf has no mark", finding (Kind::lowShelf, 100.0f, 4.0f), {}, "LF TO 1 O'CLOCK" },
        { "a high shelf has no mark", finding (Kind::highShelf, 8000.0f, -3.0f), {}, "HF TO 11 O'CLOCK" },
        { "with the air shelf up", withAir (bell (420.0f, -6.0f), 2.0f), {}, "LMID 400 TO 10 O'CLOCK, HF UP" },
        { "with the air shelf down", withAir (bell (420.0f, -6.0f), -1.0f), {}, "LMID 400 TO 10 O'CLOCK, HF DOWN" },
        { "a dynamic cut", dynamic (bell (420.0f, -6.0f)), {}, "LMID 400, DYN ON" },
        { "a dynamic boost reads as a turn", dynamic (bell (420.0f, 3.0f)), {}, "LMID 400 TO 1 O'CLOCK" },
        { "high-pass", finding (Kind::highPass, 120.0f, 0.0f), {}, "HPF IN AT 120" },
        { "low-pass", finding (Kind::lowPass, 12000.0f, 0.0f), {}, "LPF IN AT 12k" },
        { "done on the high-pass", bell (420.0f, -6.0f), applied (6), "DONE ON HPF" },
        { "done on the low-pass", bell (420.0f, -6.0f), applied (7), "DONE ON LPF" },
        { "done on a band", bell (420.0f, -6.0f), applied (2), "DONE ON LMID" },
        { "busy, nothing to move", bell (420.0f, -6.0f), busy (-1), "BANDS BUSY: FREE ONE UP" },
        { "busy, HM can move", bell (420.0f, -6.0f), busy (4), "BANDS BUSY: USE MOVES HM HERE" },
        { "heard", bell (420.0f, -6.0f), [] (Editor& ed, Vk05AudioProcessor&)
          { Access::hearArea (ed) = 1; },
          "HEARING JUST THIS AREA" },
        { "suppressed", nothing(), {}, "NOTHING TO CHANGE" },
        { "not valid", velk::Insight {}, {}, "NOTHING TO CHANGE" },
        { "no band reaches 20 Hz", bell (20.0f, -6.0f), {}, "" },
    };

    for (const auto& c : cases)
    {
        // Marks, busy notes and band gains left by one case would change the text of the next, so
        // each gets its own editor and processor.
        StartedEditor fresh;
        auto& ed = fresh.e();

        // Calling an empty std::function throws, and many cases have no set-up.
        if (c.setUp)
            c.setUp (ed, fresh.p());

        Access::strip (ed).suggestions = areas (nothing(), c.record, nothing());
        EXPECT_EQ (ed.statusText (1), juce::String (c.expected)) << c.name;
    }

    // Indices just outside 0 to 2 give an empty text. -1 is also what activeArea() returns when
    // there is no area to act on.
    EXPECT_EQ (e.statusText (-1), juce::String());
    EXPECT_EQ (e.statusText (3), juce::String());
}

//==============================================================================
TEST_F (InsightActions, UseOnAFreeBandTurnsItsKnobsAsOneUndoStep)
{
    listened();
    Access::tick (e); // the timer has taken the finished listen; the strip's findings are the test's from here
    show (areas (nothing(), bell (420.0f, -6.0f), nothing()));
    Access::note (e).pickedArea = 1;
    Access::tick (e);
    ASSERT_EQ (e.activeArea(), 1);
    ASSERT_TRUE (Access::useKey (e).isEnabled());
    settleUndo();

    e.useSuggestion (1);
    Access::tick (e);
    EXPECT_FALSE (Access::useKey (e).isEnabled());

    // The parameter takes the finding's own 420 Hz, not the 400 of the nearest printed mark that
    // the status line names.
    EXPECT_NEAR (plain (p, "b3_freq"), 420.0f, 0.5f);
    EXPECT_FLOAT_EQ (plain (p, "b3_gain"), -6.0f);
    EXPECT_EQ (plain (p, "b3_on"), 1.0f);
    EXPECT_EQ (plain (p, "b3_dyn"), 0.0f);
    EXPECT_EQ (Access::appliedBand (e, 1), 2);
    // The editor and the strip each hold the mark, and the two have to agree.
    EXPECT_EQ (strip.appliedBand[1], 2);
    EXPECT_EQ (Access::selectedBand (e), 2);
    EXPECT_EQ (e.statusText (1), "DONE ON LMID");

    settleUndo();
    // One undo has to bring back both frequency and gain, and canUndo() is then false because no
    // second step is left. That check holds only while the set-up leaves no undoable change of its
    // own.
    ASSERT_TRUE (p.getUndo().undo());
    EXPECT_FLOAT_EQ (plain (p, "b3_freq"), 400.0f);
    EXPECT_FLOAT_EQ (plain (p, "b3_gain"), 0.0f);
    EXPECT_FALSE (p.getUndo().canUndo()) << "the USE was more than one step";

    // The band is free again: the move is offered once more.
    Access::tick (e);
    // Nothing here clears the mark by hand: it goes on the tick because the band no longer carries
    // the move.
    EXPECT_EQ (e.statusText (1), "LMID 400 TO 10 O'CLOCK");
    EXPECT_EQ (strip.appliedBand[1], -1);
    EXPECT_TRUE (Access::useKey (e).isEnabled());
}

TEST_F (InsightActions, DynamicUseIsOneUndoStepAndAsksForALearn)
{
    show (areas (nothing(), dynamic (bell (420.0f, -6.0f)), nothing()));
    // Earlier requests are cleared, so the one found below can only come from USE.
    clearLearnRequests (p);
    settleUndo();

    e.useSuggestion (1);

    EXPECT_EQ (plain (p, "b3_dyn"), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, "b3_gain"), 0.0f); // the detector does the cutting
    EXPECT_FLOAT_EQ (plain (p, "b3_dsens"), 0.5f);
    EXPECT_NEAR (plain (p, "b3_freq"), 420.0f, 0.5f);
    EXPECT_TRUE (isLearnRequested (p, 2));
    // The area counts as done although the band's gain is still 0 dB, so gain alone can't tell
    // whether a finding has been applied.
    EXPECT_EQ (e.statusText (1), "DONE ON LMID");

    settleUndo();
    ASSERT_TRUE (p.getUndo().undo());
    EXPECT_EQ (plain (p, "b3_dyn"), 0.0f);
    EXPECT_FLOAT_EQ (plain (p, "b3_freq"), 400.0f);
    EXPECT_FALSE (p.getUndo().canUndo()) << "the dynamic USE was more than one step";
}

TEST_F (InsightActions, UseOfAHighPassFindingIsDoneOnTheHpf)
{
    show (areas (finding (Kind::highPass, 120.0f, 0.0f), nothing(), nothing()));
    settleUndo();

    e.useSuggestion (0);

    // The finding goes to the high-pass's own switch and frequency, and both have to come back
    // with a single undo.
    EXPECT_EQ (plain (p, "hp_on"), 1.0f);
    EXPECT_NEAR (plain (p, "hp_freq"), 120.0f, 0.5f);
    EXPECT_EQ (e.statusText (0), "DONE ON HPF");

    settleUndo();
    ASSERT_TRUE (p.getUndo().undo());
    EXPECT_EQ (plain (p, "hp_on"), 0.0f);
    EXPECT_FALSE (p.getUndo().canUndo());
}

TEST_F (InsightActions, BusyBandsOfferASwapThatASecondUseTakes)
{
    // Both bands that reach 4 kHz are in use; HM at 3 kHz is the nearer one.
    setPlain (p, "b4_gain", 3.0f);
    setPlain (p, "b5_gain", 3.0f);
    show (areas (nothing(), bell (4000.0f, -4.0f), nothing()));
    // Settled after the gains are set, so that the undo at the end returns to 3000 Hz and 3 dB and
    // doesn't take the set-up back as well.
    settleUndo();

    // The first USE only makes an offer: it stores the band that could move and a note, and leaves
    // that band's knobs alone. The second USE finds the stored band and moves it.
    e.useSuggestion (1);

    EXPECT_FLOAT_EQ (plain (p, "b5_freq"), 3000.0f) << "a busy USE changed a band";
    EXPECT_FLOAT_EQ (plain (p, "b5_gain"), 3.0f);
    EXPECT_EQ (strip.swapBand[1], 4);
    // The note counts bands from 1 for the reader, so swapBand 4 appears as band 5.
    EXPECT_EQ (strip.busyNote[1], "Vorlo EQ can move band 5 (now " + velk::formatFrequency (3000.0f) + ", 3.0 dB) to do it. Or keep your bands: set one you don't need to 0 dB or switch it off, then press USE again.");
    EXPECT_EQ (e.statusText (1), "BANDS BUSY: USE MOVES HM HERE");
    EXPECT_EQ (Access::appliedBand (e, 1), -1);

    e.useSuggestion (1);

    EXPECT_NEAR (plain (p, "b5_freq"), 4000.0f, 1.0f);
    EXPECT_FLOAT_EQ (plain (p, "b5_gain"), -4.0f);
    EXPECT_EQ (Access::appliedBand (e, 1), 4);
    EXPECT_EQ (strip.swapBand[1], -1);
    EXPECT_TRUE (strip.busyNote[1].isEmpty());
    EXPECT_EQ (e.statusText (1), "DONE ON HM");

    settleUndo();
    // canUndo() is not checked after this undo, since the gains set at the start may be steps of
    // their own.
    ASSERT_TRUE (p.getUndo().undo());
    EXPECT_FLOAT_EQ (plain (p, "b5_freq"), 3000.0f);
    EXPECT_FLOAT_EQ (plain (p, "b5_gain"), 3.0f) << "the swap was more than one step";
}

TEST_F (InsightActions, NoBandReachingGivesTheFreeOneUpNoteAndTheUseKeyWaits)
{
    // No band is in use here; 25 Hz is simply out of their reach. There is nothing to offer for a
    // swap, so swapBand stays -1.
    show (areas (nothing(), bell (25.0f, -4.0f), nothing()));
    e.useSuggestion (1);

    EXPECT_EQ (strip.busyNote[1], "set a band you don't need to 0 dB or switch it off, then press USE again.");
    EXPECT_EQ (strip.swapBand[1], -1);
    EXPECT_EQ (e.statusText (1), "BANDS BUSY: FREE ONE UP");

    // With the note up and nothing to swap, USE leaves the note alone.
    listened();
    Access::note (e).pickedArea = 1;
    ASSERT_EQ (e.activeArea(), 1);
    // A text that no action writes: if the key did run the USE again, the usual note would replace
    // it.
    strip.busyNote[1] = "still waiting";
    Access::useKey (e).onClick();
    EXPECT_EQ (strip.busyNote[1], "still waiting");
}

//==============================================================================
TEST_F (InsightActions, DismissCarriesAppliedBandsWithinHalfAHertz)
{
    struct Case
    {
        float offsetHz;
        bool carried;
    };

    // 1000.5 is exact in a float, so the third case tests the limit itself, which still counts as
    // a match.
    for (const auto c : { Case { 0.0f, true }, Case { 0.4f, true }, Case { 0.5f, true }, Case { 0.6f, false } })
    {
        StartedEditor fresh;
        auto& ed = fresh.e();
        auto& s = Access::strip (ed);

        s.suggestions = areas (bell (200.0f, -3.0f), bell (1000.0f, -3.0f), bell (5000.0f, 2.0f));
        Access::markApplied (ed, 0, 1);
        Access::markApplied (ed, 1, 2);
        Access::markApplied (ed, 2, 3);
        s.swapBand[2] = 4;
        s.setAllBusyNotes ("busy");

        // After the dismiss the worker's list has moved: 1 kHz first, then 5 kHz, and a 200 Hz record
        // that must not inherit the dismissed area's band.
        publishInsights (fresh.p(), areas (bell (1000.0f + c.offsetHz, -3.0f), bell (5000.0f, 2.0f), bell (200.0f, -3.0f)), {}, false);

        // The strip still has the old list and the processor already the new one; marks follow the
        // frequency from one to the other. Band 2 goes with 1000 Hz from area 1 to area 0 and band
        // 3 with 5000 Hz from area 2 to area 1. Band 1 is dropped with the dismissed area.
        ed.dismissSuggestion (0);

        EXPECT_EQ (Access::appliedBand (ed, 0), c.carried ? 2 : -1) << c.offsetHz;
        EXPECT_EQ (Access::appliedBand (ed, 1), 3) << c.offsetHz;
        EXPECT_EQ (Access::appliedBand (ed, 2), -1) << c.offsetHz;

        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ (s.appliedBand[a], Access::appliedBand (ed, a));
            // Swap offers and busy notes are cleared for all three areas, never carried along as
            // the marks are.
            EXPECT_EQ (s.swapBand[a], -1);
            EXPECT_TRUE (s.busyNote[a].isEmpty());
        }

        EXPECT_FLOAT_EQ (s.suggestions[0].frequencyHz, 1000.0f + c.offsetHz);
        EXPECT_FLOAT_EQ (Access::graph (ed).suggestions[0].frequencyHz, 1000.0f + c.offsetHz);
        EXPECT_EQ (fresh.p().getNumDismissed(), 1);
    }
}

TEST_F (InsightActions, DismissDropsTheFindingFromTheProcessorsList)
{
    // Four findings for three areas: once 1000 Hz is gone the areas hold 3000, 250 and 6000 Hz, so
    // the fourth moves into view and the first is numbered 1 again.
    std::vector<velk::Insight> all { bell (1000.0f, -3.0f), bell (3000.0f, -2.0f), bell (250.0f, -4.0f), bell (6000.0f, 2.0f) };
    publishInsights (p, {}, all, true);
    show (p.getCurrentInsights());
    // The area about to be dismissed is being heard, so the dismiss has to end the audition too.
    e.setHearArea (0);
    ASSERT_TRUE (p.isAuditionActive());

    e.dismissSuggestion (0);

    EXPECT_EQ (p.getNumDismissed(), 1);
    EXPECT_EQ (Access::hearArea (e), -1);
    EXPECT_FALSE (p.isAuditionActive());
    EXPECT_FLOAT_EQ (strip.suggestions[0].frequencyHz, 3000.0f);
    EXPECT_FLOAT_EQ (strip.suggestions[2].frequencyHz, 6000.0f);
    EXPECT_EQ (strip.suggestions[0].number, 1);
    EXPECT_FALSE (strip.allHandled);
}

//==============================================================================
TEST_F (InsightActions, HearAndCompareSwitchEachOtherOff)
{
    show (areas (nothing(), bell (420.0f, -6.0f), nothing()));

    e.setCompare (true);
    EXPECT_TRUE (p.isCompareOn());
    EXPECT_TRUE (Access::compareButton (e).getToggleState());
    // 0.55 * 255 = 140.25 is stored as 140 and reads back as about 0.549, hence the tolerance.
    EXPECT_NEAR (Access::graph (e).getAlpha(), 0.55f, 0.01f); // kept as a byte

    // The two exclude each other in both directions, so the order is COMPARE, HEAR, COMPARE. Each
    // change has to reach the processor as well as the button, strip and graph.
    e.setHearArea (1);
    EXPECT_FALSE (p.isCompareOn()) << "HEAR left COMPARE on";
    EXPECT_FALSE (Access::compareButton (e).getToggleState());
    EXPECT_NEAR (Access::graph (e).getAlpha(), 1.0f, 0.01f);
    EXPECT_TRUE (p.isAuditionActive());
    EXPECT_EQ (Access::graph (e).hearArea, 1);
    EXPECT_EQ (strip.hearArea, 1);
    EXPECT_EQ (e.statusText (1), "HEARING JUST THIS AREA");

    e.setCompare (true);
    EXPECT_TRUE (p.isCompareOn());
    EXPECT_EQ (Access::hearArea (e), -1) << "COMPARE left HEAR on";
    EXPECT_FALSE (p.isAuditionActive());
    EXPECT_EQ (strip.hearArea, -1);

    e.setCompare (false);
    EXPECT_FALSE (p.isCompareOn());
}

TEST_F (InsightActions, HearTwiceOnOneAreaStopsAndASuppressedAreaChangesNoFilter)
{
    show (areas (nothing(), bell (420.0f, -6.0f), nothing()));

    // The strip's callback toggles: asking for the area that is already heard stops it.
    strip.onHear (1);
    EXPECT_TRUE (p.isAuditionActive());
    strip.onHear (1);
    EXPECT_FALSE (p.isAuditionActive());
    EXPECT_EQ (Access::hearArea (e), -1);

    // Area 0 has nothing to change. It is noted as the heard area but no audition starts, so
    // hearArea alone doesn't tell whether one is running.
    e.setHearArea (0);
    EXPECT_EQ (Access::hearArea (e), 0);
    EXPECT_FALSE (p.isAuditionActive());
}

//==============================================================================
TEST (InsightSwitch, DuringStartUpOnlyTheRequestIsKept)
{
    {
        // The plain EditorFixture is used because start-up must still be going on when the switch
        // is pressed. Until it is done the switch changes only the editor's request, and a later
        // tick passes that on to the processor.
        EditorFixture f;
        auto& e = *f.editor;
        ASSERT_FALSE (Access::startupDone (e));

        e.setInsightsOn (true);
        EXPECT_TRUE (Access::insightsRequested (e));
        EXPECT_FALSE (f.processor->isInsightsEnabled());

        e.setInsightsOn (false);
        EXPECT_FALSE (Access::insightsRequested (e));

        Access::tickUntilStartupDone (e);
        ASSERT_TRUE (Access::startupDone (e));
        EXPECT_FALSE (f.processor->isInsightsEnabled()) << "a cancelled request switched Insights on";
    }

    {
        // A new editor and processor, so the request cancelled above has no part in this half.
        EditorFixture f;
        auto& e = *f.editor;
        e.setInsightsOn (true);
        Access::tickUntilStartupDone (e);
        EXPECT_TRUE (f.processor->isInsightsEnabled());
        EXPECT_TRUE (listenStartsOrIsRequested (*f.processor));
    }
}

TEST_F (InsightActions, SwitchingOnFromIdleStartsAListenAndClearsTheAppliedBands)
{
    // The mark and the heard area are leftovers from before the switch; neither may carry over to
    // the findings of the new listen.
    Access::markApplied (e, 2, 3);
    e.setHearArea (1);

    e.setInsightsOn (true);
    EXPECT_TRUE (p.isInsightsEnabled());
    EXPECT_TRUE (listenStartsOrIsRequested (p));
    EXPECT_EQ (Access::appliedBand (e, 2), -1);
    EXPECT_EQ (Access::hearArea (e), -1);

    e.setInsightsOn (false);
    EXPECT_FALSE (p.isInsightsEnabled());
}

TEST_F (InsightActions, ListenKeyByState)
{
    // The test plays the worker's part in the listen state.
    Vk05ProcessorTestAccess::stopWorker (p);

    // Off: switches Insights on; the listen that starts is the switch's.
    e.listenKeyClicked();
    EXPECT_TRUE (p.isInsightsEnabled());

    // Listening: nothing.
    setListenState (p, Vk05AudioProcessor::ListenState::listening);
    // The mark is there to give an unwanted restart away: a press that starts a fresh listen
    // clears it, as the last part shows.
    Access::markApplied (e, 0, 2);
    e.listenKeyClicked();
    EXPECT_EQ (Access::appliedBand (e, 0), 2);

    // Listened: a fresh listen with the slate cleared.
    setListenState (p, Vk05AudioProcessor::ListenState::done);
    // One leftover of each kind is in place before the press: the mark on area 0 from above, a
    // swap offer, notes, a heard area and a dismissed frequency. Each has its own check below, so
    // losing any one of the clearing steps shows.
    show (areas (bell (200.0f, -3.0f), bell (1000.0f, -3.0f), nothing()));
    strip.swapBand[1] = 3;
    strip.setAllBusyNotes ("busy");
    e.setHearArea (1);
    p.dismissFrequency (5000.0f);

    e.listenKeyClicked();

    EXPECT_EQ (Access::appliedBand (e, 0), -1);
    EXPECT_EQ (strip.appliedBand[0], -1);
    EXPECT_EQ (strip.swapBand[1], -1);
    EXPECT_TRUE (strip.busyNote[0].isEmpty());
    EXPECT_EQ (Access::hearArea (e), -1);
    EXPECT_FALSE (p.isAuditionActive());
    EXPECT_TRUE (listenStartsOrIsRequested (p));
    EXPECT_EQ (p.getNumDismissed(), 0);
}

TEST_F (InsightActions, SkipWalksTheListedAreas)
{
    // A default Insight is not valid, so area 1 is not listed: SKIP goes from 0 to 2 and then
    // wraps round to 0.
    show (areas (bell (200.0f, -3.0f), velk::Insight {}, bell (5000.0f, 2.0f)));
    listened();
    Access::note (e).pickedArea = 0;
    ASSERT_EQ (e.activeArea(), 0);

    e.skipKeyClicked();
    EXPECT_EQ (Access::note (e).pickedArea, 2);
    EXPECT_EQ (strip.currentArea, 2);
    EXPECT_TRUE (strip.holdArea);

    e.skipKeyClicked();
    EXPECT_EQ (Access::note (e).pickedArea, 0);
}

TEST_F (InsightActions, SkipOnANumberedListDismisses)
{
    // On a list published as numbered, SKIP dismisses the active finding and the next moves up; on
    // the three-area list above it only moves the pick. Nothing is picked here, so the first
    // finding is the one that goes.
    publishInsights (p, {}, { bell (1000.0f, -3.0f), bell (3000.0f, -2.0f), bell (6000.0f, 2.0f) }, true);
    show (p.getCurrentInsights());
    listened();

    e.skipKeyClicked();
    EXPECT_EQ (p.getNumDismissed(), 1);
    EXPECT_FLOAT_EQ (strip.suggestions[0].frequencyHz, 3000.0f);
}

TEST_F (InsightActions, NoteCallbacksPickSkipAndSwitchOff)
{
    show (areas (bell (200.0f, -3.0f), bell (1000.0f, -3.0f), bell (5000.0f, 2.0f)));
    auto& note = Access::note (e);

    // One pick has to reach the note, the graph and the strip together, or they would point at
    // different areas.
    note.onPickArea (2);
    EXPECT_EQ (note.pickedArea, 2);
    EXPECT_EQ (Access::graph (e).noteHoverArea, 2);
    EXPECT_EQ (strip.currentArea, 2);
    EXPECT_TRUE (strip.holdArea);
    EXPECT_EQ (note.statusText (2), e.statusText (2));

    // Switched on first, so that the callback has something to switch off.
    e.setInsightsOn (true);
    note.onSwitchOff();
    EXPECT_FALSE (p.isInsightsEnabled());
}

//==============================================================================
TEST_F (InsightActions, MoreListFreezesAndOpensTheReferenceListFromItsOwnPick)
{
    auto& menu = Access::focusMenu (e);

    e.showMoreMenu();
    ASSERT_TRUE (menu.isVisible());
    ASSERT_EQ (menu.items.size(), 3);
    // A plain char literal given to juce::String should be ASCII, so a text ending in a multi-byte
    // character goes through fromUTF8.
    EXPECT_EQ (menu.items[0], juce::String::fromUTF8 ("Reference\xe2\x80\xa6"));
    EXPECT_EQ (menu.items[2], "Freeze");
    EXPECT_FALSE (menu.ticks[0]);
    EXPECT_FALSE (menu.ticks[2]);
    EXPECT_EQ (menu.getBounds(), Access::content (e).getLocalBounds());

    ASSERT_TRUE (pickRow (menu, 2));
    EXPECT_TRUE (p.isAnalysisFrozen());
    EXPECT_TRUE (Access::freezeButton (e).getToggleState());

    // With a reference the first row is ticked, and its pick opens the reference list from inside the pick.
    p.setReferenceProfile (tiltedProfile ("Record"));
    // Ticks are filled in when the list opens, so it is opened again to see the new state.
    e.showMoreMenu();
    EXPECT_TRUE (menu.ticks[0]);
    EXPECT_TRUE (menu.ticks[2]);
    // The handler of this pick opens another list in the same menu. The menu therefore has to
    // close before it calls the handler; closing afterwards would take the new list away at once.
    ASSERT_TRUE (pickRow (menu, 0));
    ASSERT_TRUE (menu.isVisible());
    EXPECT_EQ (menu.items[0], "#Record");
    // Row 3 of the reference list switches the reference line off.
    ASSERT_TRUE (pickRow (menu, 3));
    EXPECT_FALSE (p.isReferenceLineShown());

    e.showMoreMenu();
    // Still frozen from the first pick, so the same row now switches freezing off.
    ASSERT_TRUE (pickRow (menu, 2));
    EXPECT_FALSE (p.isAnalysisFrozen());
}
