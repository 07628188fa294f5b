/*
 * Drives the graph with pointer input and checks what ends up in the processor's parameters, in
 * its undo history and in the graph's own hover, grab and notice state. A gesture runs as pressAt,
 * dragTo and release, while double-clicks, wheel turns and hovering are single calls. The
 * parameters are the shared state: the graph writes them, the rig reads them back by ID, and
 * undoing takes them back to the settings made beforehand. Begun and ended gestures are counted
 * alongside, because an unended one would keep the undo's gesture open and let later edits run
 * into the same step. Messages are pumped where a step has to be committed before the next edit
 * starts.
 */
#include "tests/panels/GraphTestSupport.h"
#include "tests/support/WindowDisplay.h"

#include <functional>
#include <map>

namespace
{
using vk05::bandParamId;
using vk05graphtest::Access;
using vk05graphtest::GraphFixture;

using GraphMouseTest = GraphFixture;
using vk05graphtest::GraphRig;

//==============================================================================
// Every rule, through the graph: what it leaves in the parameters, how many
// undo steps it made, and that undoing them all restores the settings before it.
TEST_F (GraphMouseTest, RulesInParametersAndUndoHistory)
{
    using Values = std::map<juce::String, float>;

    // One row of the table. The setup goes in before the action and is not counted as undo steps,
    // so steps counts what the action alone recorded; 0 means that it must leave no trace in the
    // history.
    struct Case
    {
        const char* name;
        Values setup;
        std::function<void (GraphRig&)> act;
        // Holds just the parameters that the rule is about. An empty map checks no value after the
        // action, and the row then rests on the step count and on the comparison after undoing.
        Values expected;
        int steps;
    };

    // Builds the parameter ID of a band's setting. Bands count from 0 here, so b (3, "gain")
    // belongs to the fourth band.
    const auto b = [] (int band, const char* name)
    { return bandParamId (band, name); };

    // Settings missing from a row's setup keep their defaults, and several expectations rest on
    // these: band 2 at 400 Hz, band 3 at 1500 Hz and band 4 at 3000 Hz. That is why a press at
    // 1000 Hz on an untouched graph is expected to take band 3, and why freeing band 4 is expected
    // to show 3000 Hz.
    const Case cases[] {
        { "press on the curve adds the nearest free band at 0.1 dB and drags it",
          {},
          [] (GraphRig& t)
          { t.dragHandle (t.at (1000.0, 0.0), { t.at (1000.0, 0.0) }); },
          { { b (3, "gain"), 0.1f }, { b (3, "on"), 1.0f } },
          1 },
        { "equally far free bands: the lower one wins",
          { { b (2, "freq"), 700.0f }, { b (3, "freq"), 700.0f } },
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.at (1000.0, 6.0)); },
          { { b (2, "gain"), 6.0f }, { b (3, "gain"), 0.0f } },
          1 },
        { "a dynamic band at 0 dB is not free",
          { { b (3, "dyn"), 1.0f } },
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.at (1500.0, -4.0)); },
          { { b (3, "gain"), 0.0f }, { b (4, "gain"), -4.0f } },
          1 },
        { "double-click at +0.3 dB adds at +0.5 dB",
          {},
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.at (1000.0, 0.3)); },
          { { b (3, "gain"), 0.5f } },
          1 },
        { "double-click at -0.2 dB adds at -0.5 dB",
          {},
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.at (1000.0, -0.2)); },
          { { b (3, "gain"), -0.5f } },
          1 },
        { "double-click at 0 dB adds at +0.5 dB",
          {},
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.at (1000.0, 0.0)); },
          { { b (3, "gain"), 0.5f } },
          1 },
        { "double-click at -7.04 dB adds at -7.0 dB",
          {},
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.at (1000.0, -7.04)); },
          { { b (3, "gain"), -7.0f } },
          1 },
        { "no free band reaches 18 kHz: nothing changes",
          { { "lp_freq", 2000.0f } },
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.at (18000.0, 3.0)); t.dragHandle (t.at (18000.0, 0.0), { t.at (9000.0, 5.0) }); },
          {},
          0 },
        { "a bell's gain follows the pointer one to one",
          { { b (2, "gain"), 3.0f } },
          [] (GraphRig& t)
          {
              // The handle's position is read after the setup has moved it. The drag is a
              // distance, not a place: the pixels between 0 and 2 dB are added to the handle's own
              // row, so 3 dB becomes 3 + 2 = 5 dB.
              const auto h = t.handle (2);
              t.dragHandle (h, { h.translated (0.0f, t.graph->yForDb (2.0) - t.graph->yForDb (0.0)) });
          },
          { { b (2, "gain"), 5.0f }, { b (2, "freq"), 400.0f } },
          1 },
        { "a shelf's gain moves twice as far as the pointer",
          { { b (0, "gain"), 3.0f } },
          [] (GraphRig& t)
          {
              // The same 2 dB of pointer travel as for the bell, but counted twice: 3 + 2 * 2 = 7
              // dB. The column stays put, so the frequency has to stay at 104 Hz within the 1 %
              // tolerance.
              const auto h = t.handle (0);
              t.dragHandle (h, { h.translated (0.0f, t.graph->yForDb (2.0) - t.graph->yForDb (0.0)) });
          },
          { { b (0, "gain"), 7.0f }, { b (0, "freq"), 104.0f } },
          1 },
        { "the frequency follows the pointer's position",
          { { b (3, "gain"), -6.0f } },
          [] (GraphRig& t)
          {
              // The row stays the handle's own and just the column changes, so a gain other than
              // -6 dB afterwards would mean that the sideways move leaked into it.
              const auto h = t.handle (3);
              t.dragHandle (h, { { t.graph->xForFrequency (3000.0), h.y } });
          },
          { { b (3, "gain"), -6.0f }, { b (3, "freq"), 3000.0f } },
          1 },
        { "high-pass dragged to 21 Hz switches off and is parked at 30 Hz on release",
          { { "hp_on", 1.0f } },
          [] (GraphRig& t)
          { t.dragHandle (t.handle (6), { t.at (20.5, 0.0) }); },
          { { "hp_on", 0.0f }, { "hp_freq", 30.0f } },
          1 },
        { "high-pass dragged down and back above 21 Hz stays on",
          { { "hp_on", 1.0f } },
          [] (GraphRig& t)
          { t.dragHandle (t.handle (6), { t.at (20.5, 0.0), t.at (40.0, 0.0) }); },
          { { "hp_on", 1.0f }, { "hp_freq", 40.0f } },
          1 },
        { "low-pass dragged to 19.5 kHz switches off and is parked at 18 kHz",
          { { "lp_on", 1.0f }, { "lp_freq", 8000.0f } },
          [] (GraphRig& t)
          { t.dragHandle (t.handle (7), { t.at (19600.0, 0.0) }); },
          { { "lp_on", 0.0f }, { "lp_freq", 18000.0f } },
          1 },
        { "a switched-off high-pass dragged up switches on",
          {},
          [] (GraphRig& t)
          { t.dragHandle (t.handle (6), { t.at (120.0, 0.0) }); },
          { { "hp_on", 1.0f }, { "hp_freq", 120.0f } },
          1 },
        { "pressing and releasing a switched-off cut filter changes nothing",
          {},
          [] (GraphRig& t)
          { t.dragHandle (t.handle (7), {}); },
          { { "lp_on", 0.0f }, { "lp_freq", 18000.0f } },
          0 },
        { "a band dragged 7 px off the plot and released there is freed",
          { { b (4, "gain"), 5.0f }, { b (4, "dyn"), 1.0f } },
          [] (GraphRig& t)
          {
              // The pointer also moves 30 px sideways, yet 3000 Hz is expected afterwards: freeing
              // a band takes back the frequency change of the drag that led there, along with its
              // gain and DYN.
              const auto h = t.handle (4);
              const auto below = Access::plotArea (*t.graph).getBottom() + 7.0f;
              t.dragHandle (h, { { h.x + 30.0f, below } });
          },
          { { b (4, "gain"), 0.0f }, { b (4, "dyn"), 0.0f }, { b (4, "on"), 1.0f }, { b (4, "freq"), 3000.0f } },
          1 },
        { "coming back within 6 px resumes the drag",
          { { b (4, "gain"), 5.0f } },
          [] (GraphRig& t)
          {
              // The first point is past the limit and the second exactly on it, which pins 6 px as
              // still inside. The band must keep the gain of the last point, far below the 5 dB it
              // started from, instead of being freed at 0 dB.
              const auto h = t.handle (4);
              const auto plot = Access::plotArea (*t.graph);
              t.dragHandle (h, { { h.x, plot.getBottom() + 7.0f }, { h.x, plot.getBottom() + 6.0f } });
          },
          { { b (4, "gain"), -16.3f } },
          1 },
        { "double-click on a band frees it",
          { { b (1, "gain"), -4.0f }, { b (1, "on"), 0.0f } },
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.handle (1)); },
          { { b (1, "gain"), 0.0f }, { b (1, "on"), 1.0f } },
          1 },
        { "double-click on a switched-on cut filter removes it",
          { { "hp_on", 1.0f }, { "hp_freq", 120.0f } },
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.handle (6)); },
          { { "hp_on", 0.0f }, { "hp_freq", 30.0f } },
          1 },
        { "double-click on a switched-off high-pass puts it back at 75 Hz",
          { { "hp_freq", 30.0f } },
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.handle (6)); },
          { { "hp_on", 1.0f }, { "hp_freq", 75.0f } },
          1 },
        { "double-click on a switched-off low-pass switches it on where it is",
          { { "lp_freq", 9000.0f } },
          [] (GraphRig& t)
          { t.graph->doubleClickAt (t.handle (7)); },
          { { "lp_on", 1.0f }, { "lp_freq", 9000.0f } },
          1 },
        { "one wheel notch narrows a band by 0.156",
          { { b (2, "gain"), 4.0f } },
          [] (GraphRig& t)
          { t.graph->wheelAt (t.handle (2), 50.0f / 256.0f); },
          { { b (2, "width"), -0.16f } },
          1 },
        { "the wheel stops at +1",
          { { b (2, "gain"), 4.0f }, { b (2, "width"), 0.9f } },
          [] (GraphRig& t)
          { t.graph->wheelAt (t.handle (2), -1.0f); },
          { { b (2, "width"), 1.0f } },
          1 },
        { "cut filters and empty space ignore the wheel",
          { { "hp_on", 1.0f } },
          [] (GraphRig& t)
          { t.graph->wheelAt (t.handle (6), 1.0f); t.graph->wheelAt (t.at (1000.0, 10.0), 1.0f); },
          { { b (0, "width"), 0.0f }, { b (3, "width"), 0.0f }, { "hp_freq", 75.0f } },
          0 },
    };

    // Each row gets a rig of its own, so neither parameters nor undo steps carry over from the row
    // before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GraphRig t;

        // Setup values must be in place before the snapshot below is taken, since undoing is
        // expected to lead back to them and not to the defaults.
        for (const auto& [id, v] : c.setup)
            t.set (id, v);

        std::map<juce::String, float> before;

        // Takes all ranged parameters, not just those named in the row, so that an action which
        // changes an unrelated setting without recording it shows up after undoing.
        for (auto* p : t.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                before[ranged->paramID] = t.value (ranged->paramID);

        c.act (t);
        // Whatever the action was, no handle may stay grabbed once it is over; otherwise a later
        // move would go on changing that band.
        EXPECT_EQ (Access::grabbedBand (*t.graph), -1);

        // Values above 100 in size are frequencies here and get 1 %, so 3000 Hz may be 30 Hz off.
        // The rest get 0.011, which tells 0.1 dB steps apart and still accepts a width of -0.156
        // for the -0.16 in the table.
        for (const auto& [id, v] : c.expected)
            EXPECT_NEAR (t.value (id), v, std::abs (v) > 100.0f ? v * 0.01f : 0.011f) << id;

        EXPECT_EQ (t.gestures.begins, t.gestures.ends);
        // This both counts the steps and empties the history, so it has to come after the check of
        // the expected values and before the comparison with the snapshot.
        EXPECT_EQ (t.undoAll(), c.steps);

        // The tolerance has a relative and a fixed part: about 0.15 Hz at 1500 Hz, and 0.0001 for
        // a value of 0, where a relative part alone would allow no rounding at all.
        for (const auto& [id, v] : before)
            EXPECT_NEAR (t.value (id), v, std::abs (v) * 1.0e-4f + 1.0e-4f) << id << " after undoing everything";
    }
}
//==============================================================================
// A press that adds a band ends three gestures and begins the drag's two in
// the same call. However the message loop runs in between, the add and its
// drag must make one step, and the next edit a step of its own.
TEST_F (GraphMouseTest, AddOnPressAndItsDragAreOneStepThatSwallowsNothingLater)
{
    // Run once with the whole gesture inside one message and once with the loop running between
    // press, drag and release, since the steps are committed through messages and the grouping
    // must not depend on when these arrive.
    for (const auto pumpBetween : { false, true })
    {
        SCOPED_TRACE (pumpBetween);
        GraphRig t;
        const auto start = t.at (1000.0, 0.0);
        t.graph->pressAt (start, 1);
        // Without a grabbed band the drag below would move nothing and the remaining checks would
        // say little, so the test stops here.
        ASSERT_EQ (Access::grabbedBand (*t.graph), 3);

        if (pumpBetween)
            vk05test::pumpMessages (20); // the add's commit arrives while the drag is open

        t.graph->dragTo (t.at (2000.0, 4.0));

        if (pumpBetween)
            vk05test::pumpMessages (20);

        t.graph->release();
        // Lets the drag's own step be committed before the width is edited. Otherwise the two
        // edits could not be expected to be separate steps.
        vk05test::pumpMessages (20);

        // The tolerances leave room for the rounding between pixels and values: 0.11 dB for the
        // gain and 1 % for the frequency.
        EXPECT_NEAR (t.value (bandParamId (3, "gain")), 4.0f, 0.11f);
        EXPECT_NEAR (t.value (bandParamId (3, "freq")), 2000.0f, 20.0f);
        EXPECT_FALSE (t.processor.getUndo().isGestureOpen());

        // A later edit, as a knob makes it.
        auto* width = t.processor.parameters.getParameter (bandParamId (1, "width"));
        // The three calls make a complete gesture, as a host or a knob would send it. The value is
        // converted first, because setValueNotifyingHost takes the normalised range from 0 to 1.
        width->beginChangeGesture();
        width->setValueNotifyingHost (width->convertTo0to1 (0.5f));
        width->endChangeGesture();
        vk05test::pumpMessages (20);

        auto& undo = t.processor.getUndo();
        // The newest step goes first. It must take back the width and leave the band at 4 dB,
        // which shows that the add's step did not stay open and swallow the later edit.
        ASSERT_TRUE (undo.undo());
        EXPECT_NEAR (t.value (bandParamId (1, "width")), 0.0f, 1.0e-6f);
        EXPECT_NEAR (t.value (bandParamId (3, "gain")), 4.0f, 0.11f) << "the later edit's step held only that edit";

        // The second undo must lead straight to 0 dB and 1500 Hz. If the add and the drag were two
        // steps, the gain would stop at the 0.1 dB set by the press.
        ASSERT_TRUE (undo.undo());
        EXPECT_EQ (t.value (bandParamId (3, "gain")), 0.0f) << "the add and its drag went in one step";
        EXPECT_NEAR (t.value (bandParamId (3, "freq")), 1500.0f, 0.01f);
        // Nothing may be left over, so the two edits made exactly two steps.
        EXPECT_FALSE (undo.undo());
        EXPECT_EQ (t.gestures.begins, t.gestures.ends);
    }
}

TEST_F (GraphMouseTest, SecondClickOfTheAddingDoubleClickKeepsTheBandFor600Ms)
{
    // Values on both sides of the 600 ms limit: at 0 and 599 ms the new band keeps its 0.1 dB, at
    // 601 ms the double-click counts as one on an existing band and frees it.
    for (const auto waitMs : { 0.0, 599.0, 601.0 })
    {
        SCOPED_TRACE (waitMs);
        GraphRig t;
        const auto p = t.at (1000.0, 0.0);

        // What JUCE sends for a double-click: down, up, down (2 clicks), up, double-click.
        t.graph->pressAt (p, 1);
        t.graph->release();
        // Moves the clock that the graph's timing reads, so the test does not really wait. It has
        // to happen between the two clicks, as this is the gap being measured.
        vk05platform::advanceClockForTesting (waitMs);
        t.graph->pressAt (p, 2);
        t.graph->release();
        t.graph->doubleClickAt (p);

        EXPECT_NEAR (t.value (bandParamId (3, "gain")), waitMs < 600.0 ? 0.1f : 0.0f, 1.0e-4f);
        // One step is expected in all three runs, also at 601 ms, where the gain is already back
        // at 0 dB before the undo.
        EXPECT_EQ (t.undoAll(), 1);
        EXPECT_EQ (t.value (bandParamId (3, "gain")), 0.0f);
    }
}

TEST_F (GraphMouseTest, NoticeWhenNoFreeBandReachesLastsTwoAndAHalfSeconds)
{
    // A band with gain is not free, so 2 dB on all of them leaves the double-click nothing to add
    // with.
    for (int band = 0; band < vk05::numBands; ++band)
        set (bandParamId (band, "gain"), 2.0f);

    graph->doubleClickAt (at (700.0, -8.0));
    EXPECT_EQ (Access::notice (*graph), "No free band reaches here. Double-click one to remove it.");
    // The end of the notice is stored as a time, so it is compared with the present. The 50 ms
    // allow for the time that passes between the double-click and this line.
    EXPECT_NEAR (Access::noticeUntilMs (*graph) - vk05platform::nowMilliseconds(), 2500.0, 50.0);

    // A press on the curve where nothing is free grabs nothing.
    const auto curveDb = velkui::Graph::responseDb (vk05::designFilterChain (processor.getFilterChainSpec(), 48000.0), 25.0, 48000.0);
    // With all bands at 2 dB the curve is not at 0 dB, so the row comes from the computed
    // response. A press at a guessed row could miss the curve and would then grab nothing for
    // another reason.
    graph->pressAt (at (25.0, curveDb), 1);
    EXPECT_EQ (Access::grabbedBand (*graph), -1);
    graph->release();
    EXPECT_EQ (undoAll(), 0);
}

TEST_F (GraphMouseTest, FindHandleReachAndTies)
{
    // The high-pass handle is index 6, after the bands 0 to 5; the low-pass is 7.
    set ("hp_on", 1.0f);
    const auto hp = handle (6);

    EXPECT_EQ (graph->findHandle (hp), 6);
    // The reach is 18 px, the limit itself excluded: 17.9 px to the side still hits, 18 px above
    // misses.
    EXPECT_EQ (graph->findHandle (hp.translated (17.9f, 0.0f)), 6);
    EXPECT_EQ (graph->findHandle (hp.translated (0.0f, -18.0f)), -1);

    // Free bands have no handle to hit.
    EXPECT_EQ (graph->findHandle (handle (2)), -1);
    // Selecting a free band gives it a handle that can be hit, although its gain is still 0 dB.
    // The selection is taken back so that it cannot influence the tie below.
    graph->selectedBand = 2;
    EXPECT_EQ (graph->findHandle (handle (2)), 2);
    graph->selectedBand = -1;

    // Two handles in reach: the nearer one wins.
    set (bandParamId (2, "freq"), 700.0f);
    set (bandParamId (4, "freq"), 760.0f);
    set (bandParamId (2, "gain"), 3.0f);
    set (bandParamId (4, "gain"), 3.0f);
    const auto middle = (handle (2) + handle (4)) * 0.5f;
    // Makes sure that both handles are in reach from the middle. If they were further apart, the
    // two checks below could pass without any choice between them.
    ASSERT_LT (handle (2).getDistanceFrom (handle (4)), 18.0f);
    // One pixel off the middle is enough to decide. The lower index wins on one side and the
    // higher one on the other, so the choice is by distance and not by order.
    EXPECT_EQ (graph->findHandle (middle.translated (-1.0f, 0.0f)), 2);
    EXPECT_EQ (graph->findHandle (middle.translated (1.0f, 0.0f)), 4);
}

TEST_F (GraphMouseTest, MarkerOnlyForTheNotesFindingWhenShown)
{
    // A finding has to be valid and not suppressed to be marked. Both flags are set by hand here,
    // and the high-pass finding below starts as a copy of this one.
    velk::Insight ring;
    ring.valid = true;
    ring.suppressed = false;
    ring.frequencyHz = 800.0f;
    ring.gainDb = -4.0f;

    velk::Insight highPass = ring;
    highPass.kind = velk::InsightKind::highPass;
    highPass.frequencyHz = 90.0f;
    highPass.gainDb = 0.0f;

    // The position in the array is the finding's area, the number that findMarker returns and that
    // noteHoverArea picks.
    graph->suggestions[0] = ring;
    graph->suggestions[1] = highPass;
    const auto ringAt = at (800.0, -4.0);
    const auto highPassAt = at (90.0, -3.0); // cut filters are marked at -3 dB

    EXPECT_EQ (graph->findMarker (ringAt), -1) << "findings are not shown";
    graph->showSuggestions = true;
    EXPECT_EQ (graph->findMarker (ringAt), 0);
    // The reach is 14 px, the limit excluded, so smaller than a handle's 18 px.
    EXPECT_EQ (graph->findMarker (ringAt.translated (13.9f, 0.0f)), 0);
    EXPECT_EQ (graph->findMarker (ringAt.translated (0.0f, 14.0f)), -1);
    EXPECT_EQ (graph->findMarker (highPassAt), -1) << "only the note's finding is a candidate";

    // Hovering area 1 in the note makes its finding the candidate in place of area 0, so the same
    // point that missed before now hits.
    graph->noteHoverArea = 1;
    EXPECT_EQ (graph->findMarker (highPassAt), 1);
    // Suppressing a finding takes its marker away even while the note points at its area.
    graph->suggestions[1].suppressed = true;
    EXPECT_EQ (graph->findMarker (highPassAt), -1);

    // Double-clicking a marker adds nothing; hovering it reports its area.
    graph->noteHoverArea = 0;
    // The same double-click away from a marker could add a band. Here the history must stay empty.
    graph->doubleClickAt (ringAt);
    EXPECT_EQ (undoAll(), 0);

    std::vector<int> hovered;
    graph->onHoverArea = [&] (int area)
    { hovered.push_back (area); };
    // The second hover is on the same marker, one pixel on, and must not report again: the
    // callback comes on a change, first with 0 and then with -1 when the pointer leaves.
    graph->hoverAt (ringAt);
    graph->hoverAt (ringAt.translated (1.0f, 0.0f));
    graph->hoverEnds();
    EXPECT_EQ (hovered, (std::vector<int> { 0, -1 }));
    EXPECT_EQ (Access::hoveredMarker (*graph), -1);
}

TEST_F (GraphMouseTest, HoverAndSelectionCallbacks)
{
    set (bandParamId (4, "gain"), 6.0f);
    std::vector<int> selected;
    graph->onSelectBand = [&] (int band)
    { selected.push_back (band); };

    graph->hoverAt (handle (4));
    EXPECT_EQ (Access::hoveredBand (*graph), 4);
    EXPECT_EQ (graph->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    // 40 Hz at 15 dB is far from the curve and from the handle at 6 dB, so both the hovered band
    // and the cursor must fall back.
    graph->hoverAt (at (40.0, 15.0));
    EXPECT_EQ (Access::hoveredBand (*graph), -1);
    EXPECT_EQ (graph->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    graph->pressAt (handle (4), 1);
    graph->release();
    graph->pressAt (at (40.0, 15.0), 1); // empty space, away from the curve
    graph->release();
    graph->doubleClickAt (handle (4));
    // The press on the handle reports 4, the press on empty space -1, and the double-click, which
    // frees band 4, -1 again.
    EXPECT_EQ (selected, (std::vector<int> { 4, -1, -1 }));
}

//==============================================================================
// A drag cut short, by a closing editor or a hidden graph, ends its gestures
// for the host and for the undo, so that later edits are recorded on their own.
TEST_F (GraphMouseTest, DragCutShortEndsItsGestures)
{
    // The ways a drag can end without a release: the graph is deleted, the drag is cancelled by a
    // call, or the graph is made invisible.
    enum class Cut
    {
        destroyed,
        cancelled,
        hidden
    };

    for (const auto cut : { Cut::destroyed, Cut::cancelled, Cut::hidden })
    {
        SCOPED_TRACE ((int) cut);
        GraphRig t;
        t.set (bandParamId (2, "gain"), 3.0f);
        // JUCE tells a component about setVisible just when the state changes, so the graph has to
        // be visible for hiding it to count.
        t.graph->setVisible (true);

        const auto h = t.handle (2);
        t.graph->pressAt (h, 1);
        // Moves the pointer up by 3 dB, which takes the bell from 3 to 6 dB, so there is an
        // unfinished change to keep.
        t.graph->dragTo (h.translated (0.0f, t.graph->yForDb (3.0) - t.graph->yForDb (0.0)));
        EXPECT_TRUE (t.processor.getUndo().isGestureOpen());

        // The rig's processor outlives the graph, so the gestures and the undo can still be
        // checked after the graph is gone. From here on t.graph may be null.
        if (cut == Cut::destroyed)
            t.graph.reset();
        else if (cut == Cut::cancelled)
            t.graph->cancelDrag();
        else
            t.graph->setVisible (false);

        EXPECT_FALSE (t.processor.getUndo().isGestureOpen());
        EXPECT_EQ (t.gestures.begins, t.gestures.ends);

        if (t.graph != nullptr)
        {
            EXPECT_EQ (Access::grabbedBand (*t.graph), -1);
            t.graph->release(); // a late release does nothing more
        }

        // Gives the drag's step the chance to be committed before the next edit, as the message
        // loop would between two actions of a user.
        vk05test::pumpMessages (20);
        auto* width = t.processor.parameters.getParameter (bandParamId (0, "width"));
        width->beginChangeGesture();
        width->setValueNotifyingHost (width->convertTo0to1 (-0.5f));
        width->endChangeGesture();

        EXPECT_NEAR (t.value (bandParamId (2, "gain")), 6.0f, 0.11f);
        // A gesture left open would have joined the width edit to the drag and given one step
        // instead of two.
        EXPECT_EQ (t.undoAll(), 2) << "the cut-short drag and the later edit are a step each";
        EXPECT_NEAR (t.value (bandParamId (2, "gain")), 3.0f, 1.0e-4f);
    }
}

// The same in a real window, through its peer as the mouse arrives: when the
// window or a parent stops showing the graph mid-drag, the drag's gestures
// end there, and what the mouse sends afterwards moves nothing.
TEST_F (GraphMouseTest, DragInAWindowEndsWhenTheWindowStopsShowingIt)
{
    // The peer used below exists just for a component on the desktop, so without a display the
    // test is skipped and not failed.
    if (! vk05test::displayCanHostWindows())
        GTEST_SKIP() << "no X display to make a window on";

    // The graph itself is never hidden directly here. Each case takes away something above it, so
    // the graph has to notice that it is no longer showing.
    enum class Cut
    {
        windowHidden,
        parentHidden,
        parentTakenOut // as when an editor is detached from its host's window
    };

    // Presses seconds apart, so that no two of them make a double-click.
    auto eventTime = juce::Time::currentTimeMillis();

    for (const auto cut : { Cut::windowHidden, Cut::parentHidden, Cut::parentTakenOut })
    {
        SCOPED_TRACE ((int) cut);
        GraphRig t;
        t.set (bandParamId (2, "gain"), 3.0f);

        // Declared after the rig and so destroyed before it, while the graph that sits in the
        // panel still exists.
        juce::Component window, panel;
        window.setSize (560, 420);
        panel.setBounds (20, 20, 520, 390);
        window.addAndMakeVisible (panel);
        panel.addAndMakeVisible (*t.graph);
        window.addToDesktop (0);
        window.setVisible (true);
        vk05test::pumpMessages (20);
        ASSERT_TRUE (t.graph->isShowing());

        // Worked out once, before the cut. With the panel taken out, the graph has no place in the
        // window any more, but the later events must still arrive at the same spot.
        const auto graphInWindow = window.getLocalPoint (t.graph.get(), juce::Point<float>());
        // Sends one event at a point in the graph's coordinates. JUCE makes a press, a drag or a
        // release of it by comparing the buttons with those of the event before. A failed ASSERT
        // leaves just this lambda, not the test.
        const auto send = [&] (juce::Point<float> inGraph, juce::ModifierKeys buttons)
        {
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr);
            eventTime += 5000;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    graphInWindow + inGraph,
                                    buttons,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    eventTime);
        };

        const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
        const auto h = t.handle (2);
        const auto dbStep = t.graph->yForDb (3.0) - t.graph->yForDb (0.0);
        // The first event with the button down is the press and the second the drag, one step of 3
        // dB up: 3 + 3 = 6 dB.
        send (h, leftButton);
        send (h.translated (0.0f, dbStep), leftButton);
        ASSERT_EQ (Access::grabbedBand (*t.graph), 2);
        EXPECT_TRUE (t.processor.getUndo().isGestureOpen());
        EXPECT_NEAR (t.value (bandParamId (2, "gain")), 6.0f, 0.11f);

        if (cut == Cut::windowHidden)
            window.setVisible (false);
        else if (cut == Cut::parentHidden)
            panel.setVisible (false);
        else
            window.removeChildComponent (&panel);

        EXPECT_FALSE (t.graph->isShowing());
        EXPECT_EQ (Access::grabbedBand (*t.graph), -1);
        EXPECT_FALSE (t.processor.getUndo().isGestureOpen());
        EXPECT_EQ (t.gestures.begins, t.gestures.ends);

        // The button is let go later, after one more move.
        send (h.translated (0.0f, 2.0f * dbStep), leftButton);
        // No buttons means that the mouse button was let go. Had the drag still been alive, these
        // two events would have taken the gain to 3 + 6 = 9 dB.
        send (h.translated (0.0f, 2.0f * dbStep), {});
        EXPECT_NEAR (t.value (bandParamId (2, "gain")), 6.0f, 0.11f);
        EXPECT_EQ (t.gestures.begins, t.gestures.ends);

        vk05test::pumpMessages (20);
        auto* width = t.processor.parameters.getParameter (bandParamId (0, "width"));
        width->beginChangeGesture();
        width->setValueNotifyingHost (width->convertTo0to1 (-0.5f));
        width->endChangeGesture();

        EXPECT_EQ (t.undoAll(), 2) << "the cut-short drag and the later edit are a step each";
        EXPECT_NEAR (t.value (bandParamId (2, "gain")), 3.0f, 1.0e-4f);
        EXPECT_NEAR (t.value (bandParamId (0, "width")), 0.0f, 1.0e-4f);

        // Takes the window off the desktop before the next case makes its own.
        window.removeFromDesktop();
    }
}
} // namespace
