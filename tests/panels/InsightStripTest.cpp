/*
 * Drives the insight strip, an 800 x 44 panel, by writing its public fields and then checking
 * which face, texts, keys, callbacks and pixels come out. Protected details such as hit areas and
 * text lines are reached through a small access struct, while a fixture supplies the audio
 * processor, the strip and a test clock. Painting is part of the behaviour under test: the first
 * paint of a finding stamps the time its fade-in starts, so tests about colour paint, advance the
 * clock and paint again. Strip fields, the processor's reference profile and the loader's state
 * all persist between steps, so steps that depend on them must set or reset them first.
 */
#include <gtest/gtest.h>

#include "support/ProcessorTestAccess.h"

#include "panels/InsightStrip.h"
#include "platform/Clock.h"
#include "processor/Vk05AudioProcessor.h"
#include "tests/panels/InsightTestData.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/TestAudioFiles.h"
#include "ui_kit/Palette.h"

#include <functional>
#include <vector>

namespace velkui
{
// Lives in velkui and not in the anonymous namespace below, because a struct declared there would
// be a different type from velkui::InsightStripTestAccess. The functions just forward to the strip
// and turn results into plain ints, pairs and strings that the test macros can compare.
struct InsightStripTestAccess
{
    static int face (const InsightStrip& s) { return (int) s.face(); }

    // The pair is area first, key second, with keys numbered 0, 1, 2 from left to right on the
    // advice face. A point on no live key gives { -1, -1 }.
    static std::pair<int, int> keyAt (const InsightStrip& s, juce::Point<float> p)
    {
        const auto hit = s.keyAt (p);
        return { hit.area, hit.key };
    }

    // Numbered differently from keyAt: 0 means no key, 1 the choose key and 2 the close key.
    static int referenceKeyAt (const InsightStrip& s, juce::Point<float> p) { return s.referenceKeyAt (p); }
    static juce::String firstLine (const InsightStrip& s, int area) { return s.firstLine (area).getText(); }
    static juce::String secondLine (const InsightStrip& s, int area) { return s.secondLine (area); }
    static juce::String thirdKeyLabel (const InsightStrip& s, int area) { return s.thirdKeyLabel (area); }
    static juce::String offLine (const InsightStrip& s) { return s.offLine(); }
    // Joins both lines with " | " so that one expected string can cover the pair; the expected
    // texts further down use the same separator.
    static juce::String allHandledLines (const InsightStrip& s) { return s.allHandledFirstLine() + " | " + s.allHandledSecondLine(); }
};
} // namespace velkui

namespace
{
using Access = velkui::InsightStripTestAccess;
using vk05paneltest::mouseEventAt;
namespace data = vk05paneltest;

// Compared as ints with the strip's own face value, so the order here has to match the order of
// the strip's enum. Inserting a face in one place alone would shift the later numbers.
enum Face
{
    reference,
    off,
    allHandled,
    swapDialog,
    advice
};

// Key centres of an 800 x 44 strip (every key is 26 px high from y = 9).
const juce::Point<float> hearAt { 623.0f, 22.0f }, useAt { 687.0f, 22.0f }, nextAt { 756.0f, 22.0f },
    swapAt { 600.0f, 22.0f }, cancelAt { 746.0f, 22.0f }, chooseAt { 644.0f, 22.0f },
    closeAt { 748.0f, 22.0f }, backgroundAt { 200.0f, 22.0f };

// Puts the strip in the state that follows a finished listen. It writes three fields and nothing
// else: appliedBand, busyNote, swapBand, allHandled, holdArea and currentArea keep their values
// from earlier steps, so a test that calls this twice must reset those itself.
void listenedTo (velkui::InsightStrip& strip, const velk::InsightSet& results)
{
    strip.insightsOn = true;
    strip.listened = true;
    strip.suggestions = results;
}

class InsightStripTest : public ::testing::Test
{
public:
    InsightStripTest()
    {
        vk05platform::resetClockForTesting();
        strip.setSize (800, 44);
    }

    // Tests move the shared clock forward, so it is reset here as well as in the constructor;
    // otherwise the advanced time would carry over to whatever runs next in the same process.
    ~InsightStripTest() override { vk05platform::resetClockForTesting(); }

    // The loader as it looks while it measures the named file.
    void pretendMeasuring (const juce::String& fileName, float progress = 0.3f)
    {
        // Starts a real load that is bound to fail, so the loader takes on the file name, and
        // waits for that failure before forcing the state. Without the wait, the failing load
        // could finish later and overwrite the pretended measuring state.
        auto& loader = processor.getReferenceLoader();
        loader.start ("/nonexistent-folder/" + fileName);
        ASSERT_TRUE (vk05uitest::waitFor ([&]
                                          { return loader.getState() == velk::ReferenceLoader::State::failed; }));
        Vk05ProcessorTestAccess::setLoaderState (loader, velk::ReferenceLoader::State::measuring, progress);
    }

    // A default-constructed profile is enough, since the texts checked with it depend on a
    // reference being present and not on its contents.
    void useReference() { processor.setReferenceProfile (std::make_shared<velk::ReferenceProfile>()); }

    juce::Image render (const juce::String& name) { return render (strip, name); }

    // Static and given the strip explicitly, so that it can also paint strips other than the
    // fixture's own. A failed PNG write marks the test as failed but still returns the image, so
    // the pixel checks after it run anyway. Calling this is a real paint and can therefore start a
    // fade-in.
    static juce::Image render (velkui::InsightStrip& s, const juce::String& name)
    {
        const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (data::writePng (image, name));
        return image;
    }

    // Must stay declared before the strip: members are built in this order and destroyed in
    // reverse, so the processor exists for as long as the strip that was constructed with it.
    Vk05AudioProcessor processor;
    velkui::InsightStrip strip { processor };
};

// Runs a table of states through the same checks: face, hit areas, then two pixels of a painted
// image. Where several flags are set, the table also fixes which one wins; for example, a wanted
// reference shows the reference panel even though three findings are ready.
TEST_F (InsightStripTest, FacesAndTheirKeysFollowTheFlags)
{
    using KeyHits = std::vector<std::pair<juce::Point<float>, std::pair<int, int>>>;
    const std::pair<int, int> none { -1, -1 };

    struct Case
    {
        const char* name;
        // Receives the fixture as well as the strip, because the measuring and failed cases have
        // to change the processor's loader, which is not a field of the strip.
        std::function<void (InsightStripTest&, velkui::InsightStrip&)> setUp;
        int face;
        KeyHits hits;
        int chooseKey = 0, closeKey = 0; // the reference panel's keys
    };

    const Case cases[] {
        { "off", [] (InsightStripTest&, velkui::InsightStrip& s)
          { s.suggestions = data::threePeaks(); },
          off,
          { { hearAt, none }, { useAt, none }, { nextAt, none } } },
        { "listening", [] (InsightStripTest&, velkui::InsightStrip& s)
          { s.insightsOn = s.listening = true; },
          advice,
          { { hearAt, none }, { nextAt, none }, { backgroundAt, none } } },
        { "list_view_live", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::threePeaks()); },
          advice,
          { { hearAt, { 0, 0 } }, { useAt, { 0, 1 } }, { nextAt, { 0, 2 } }, { backgroundAt, none } } },
        { "list_view_used", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::threePeaks()); s.appliedBand[0] = 2; },
          advice,
          { { hearAt, { 0, 0 } }, { useAt, none }, { nextAt, { 0, 2 } } } },
        { "area_view_low_close", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::set (data::areaResult (120.0f, 0.0f, "", true), data::areaResult (900.0f, -2.0f, "Boxy around 900 Hz"), data::areaResult (8000.0f, 2.5f, "Dull top"))); },
          advice,
          { { hearAt, { 1, 0 } }, { useAt, { 1, 1 } }, { nextAt, { 1, 2 } } } },
        { "area_view_held_close", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::set (data::areaResult (120.0f, 0.0f, "", true), data::areaResult (900.0f, -2.0f, "Boxy"), data::areaResult (8000.0f, 2.5f, "Dull top")));
            // The same records as the case before, but with the hold on. The strip now stays on
            // area 0 although it is suppressed, and NEXT is its one live key; without the hold it
            // moves on to area 1 with all three keys live.
            s.holdArea = true; },
          advice,
          { { hearAt, none }, { useAt, none }, { nextAt, { 0, 2 } } } },
        { "list_view_all_handled", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::set (data::placeholder (1), data::placeholder (2), data::placeholder (3))); s.allHandled = true; },
          allHandled,
          { { hearAt, none }, { nextAt, none } } },
        { "area_view_all_close", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::set (data::areaResult (120.0f, 0.0f, "", true), data::areaResult (900.0f, 0.0f, "", true), data::areaResult (8000.0f, 0.0f, "", true))); },
          allHandled,
          { { nextAt, { 0, 2 } } } },
        { "swap_dialog", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::lowMidTop()); s.busyNote[1] = "Band 4 is the nearest."; s.swapBand[1] = 3; },
          swapDialog,
          { { swapAt, { 1, 1 } }, { cancelAt, { 1, 0 } }, { hearAt - juce::Point<float> (70.0f, 0.0f), none }, { backgroundAt, none } } },
        { "swap_dialog_no_band", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::lowMidTop()); s.busyNote[1] = "No band reaches here."; },
          swapDialog,
          { { swapAt, none }, { cancelAt, { 1, 0 } } } },
        { "reference_wanted", [] (InsightStripTest&, velkui::InsightStrip& s)
          { listenedTo (s, data::threePeaks()); s.referenceFlag = true; },
          reference,
          { { hearAt, none }, { nextAt, none } },
          1,
          2 },
        { "reference_drag_over", [] (InsightStripTest&, velkui::InsightStrip& s)
          { s.referenceFlag = s.fileDragOver = true; },
          reference,
          {},
          1,
          2 },
        { "reference_measuring", [] (InsightStripTest& t, velkui::InsightStrip& s)
          { s.referenceFlag = true; t.pretendMeasuring ("Night Drive.wav"); },
          reference,
          {},
          0,
          0 },
        { "reference_failed", [] (InsightStripTest& t, velkui::InsightStrip& s)
          { s.referenceFlag = true; t.processor.getReferenceLoader().setError ("The Vorlo EQ couldn't read this file. Try exporting it again."); },
          reference,
          {},
          1,
          2 },
    };

    // Each case gets a new strip, so flags cannot leak from one to the next. The processor is
    // shared by all of them, which is why a loader failure is cleared before the case sets itself
    // up.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        velkui::InsightStrip s (processor);
        s.setSize (800, 44);
        processor.getReferenceLoader().clearFailure();
        c.setUp (*this, s);

        EXPECT_EQ (Access::face (s), c.face);

        // On the reference face these points are expected to miss, even with findings present:
        // that panel's keys are reported by referenceKeyAt, which is checked separately below.
        for (const auto& [point, expected] : c.hits)
            EXPECT_EQ (Access::keyAt (s, point), expected) << point.toString();

        if (c.face == reference)
        {
            EXPECT_EQ (Access::referenceKeyAt (s, chooseAt), c.chooseKey);
            EXPECT_EQ (Access::referenceKeyAt (s, closeAt), c.closeKey);
        }

        s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f); // starts a new finding's fade-in
        // The fade runs on the test clock, so 300 ms have to pass between the two paints. With a
        // single paint the saved picture would show a new finding at the very start of its fade.
        vk05platform::advanceClockForTesting (300.0);
        const auto image = render (s, juce::String ("insight_strip_") + c.name);

        // The off, all-handled and advice faces are rounded; the swap dialog fills its corners.
        const auto corner = image.getPixelAt (0, 0);
        // Compares two booleans, so it works both ways: the swap dialog must have an almost opaque
        // corner, and all other faces, the reference panel included, must not.
        EXPECT_EQ (corner.getAlpha() > 200, c.face == swapDialog);
        const auto body = image.getPixelAt (5, 22);

        // The reference panel has its own background, and a file dragged over it changes that to a
        // green with alpha 0x1f, which is about 12 percent. The other faces share one body colour.
        if (c.face == reference)
            EXPECT_TRUE (data::near (body, std::string (c.name) == "reference_drag_over" ? juce::Colour (0xff6fb3a0).withAlpha ((juce::uint8) 0x1f) : juce::Colour (0xff262624), 12));
        else
            EXPECT_TRUE (data::near (body, juce::Colour (0xff20201e)));
    }
}

// pickArea is asked directly, without painting or clicking, so the result depends just on the
// records, currentArea and holdArea written before the call.
TEST_F (InsightStripTest, PickAreaFollowsTheViewTheHoldAndTheLiveRecords)
{
    struct Case
    {
        velk::InsightSet results;
        int currentArea;
        bool hold;
        int expected;
    };

    const auto lowClose = data::set (data::areaResult (120.0f, 0.0f, "", true), data::areaResult (900.0f, -2.0f, "Boxy"), data::areaResult (8000.0f, 2.5f, "Dull"));
    // Top is made invalid, which is stronger than suppressed: the hold keeps a suppressed area on
    // show but cannot keep this one. With currentArea 2 the search therefore goes past the end and
    // lands on 0.
    auto topInvalid = data::lowMidTop();
    topInvalid[2].valid = false;

    // The last row has three empty records. Nothing can be shown, and the answer is then 0 and not
    // currentArea, which is 1 there, so callers still get a valid index.
    const Case cases[] {
        { data::threePeaks(), 2, true, 0 }, // a numbered list always shows record 0
        { lowClose, 0, false, 1 },          // the first live area from currentArea
        { lowClose, 2, false, 2 },
        { lowClose, 0, true, 0 },   // a held area shows even when suppressed
        { topInvalid, 2, true, 0 }, // but never an invalid one: wraps to Low
        { data::set ({}, {}, {}), 1, false, 0 },
    };

    for (const auto& c : cases)
    {
        strip.suggestions = c.results;
        strip.currentArea = c.currentArea;
        strip.holdArea = c.hold;
        EXPECT_EQ (strip.pickArea(), c.expected) << c.currentArea << " " << c.hold;
    }
}

TEST_F (InsightStripTest, AdviceTextsFollowTheRecordAndWhatWasDone)
{
    listenedTo (strip, data::lowMidTop());

    // The gain goes through velk::formatGain here too, so the expected text follows that
    // function's number format and does not repeat it by hand.
    EXPECT_EQ (Access::firstLine (strip, 0), "LOW  Heavy low end around 120 Hz   try " + velk::formatGain (-3.0f) + ", Q 0.7");
    EXPECT_EQ (Access::secondLine (strip, 0), "3 dB over your reference. Often a crowded low end.");
    EXPECT_EQ (Access::thirdKeyLabel (strip, 0), "NEXT");
    EXPECT_EQ (Access::thirdKeyLabel (strip, 2), "DONE");

    // Hearing an area replaces the explanation in its second line. The flag stays set for the
    // table below, whose first row uses the same area, so that row also shows that a placed band
    // takes priority over hearing.
    strip.hearArea = 0;
    EXPECT_EQ (Access::secondLine (strip, 0), "Hearing just this area.");

    struct Applied
    {
        int area, band;
        const char* text;
    };

    // Bands are stored from 0 and shown from 1, so 2 reads "band 3" and 5 reads "band 6". Indices
    // 6 and 7 are named HP and LP instead of getting a number. The last row is on Top, where the
    // closing words change from NEXT to DONE.
    const Applied applied[] {
        { 0, 2, "Added to band 3. NEXT for the next spot." },
        { 1, 6, "Added to HP. NEXT for the next spot." },
        { 1, 7, "Added to LP. NEXT for the next spot." },
        { 2, 5, "Added to band 6. DONE when you're finished with the reference." },
    };

    for (const auto& a : applied)
    {
        strip.appliedBand[a.area] = a.band;
        EXPECT_EQ (Access::secondLine (strip, a.area), a.text);
        // Once a move has been placed, the first line must stop suggesting it.
        EXPECT_FALSE (Access::firstLine (strip, a.area).contains ("   try "));
        // Back to -1, meaning no band was used. The suppressed-area check after this loop reads
        // area 1 again and would otherwise still see the band from the third row.
        strip.appliedBand[a.area] = -1;
    }

    // A suppressed area and a move without "Try ".
    strip.suggestions[1] = data::areaResult (900.0f, 0.0f, "", true);
    // Gives the suppressed area a move on purpose: the expected first line does not mention it, so
    // suppression hides a move even when one is present.
    strip.suggestions[1].move = "High-pass at 40 Hz";
    EXPECT_EQ (Access::firstLine (strip, 1), "MID  Close to the reference here");
    EXPECT_EQ (Access::secondLine (strip, 1), "Nothing to change in this area.");

    // In the list view there is no area caption and the third key never reads DONE.
    listenedTo (strip, data::threePeaks());
    EXPECT_EQ (Access::firstLine (strip, 0), "Ring around 420 Hz   try " + velk::formatGain (-6.0f) + ", Q 6.0");
    EXPECT_EQ (Access::thirdKeyLabel (strip, 2), "NEXT");
}

TEST_F (InsightStripTest, OffAndAllHandledScreensNameTheFocusAndTheRange)
{
    // Indexed by the value of the focus parameter, so the order matters: 0 is a mix, 1 a vocal and
    // 6 a drum bus. The table further down uses the same numbers.
    const char* const phrases[] = { "a mix", "a vocal", "a guitar", "a snare", "a reverb", "a bass", "a drum bus", "keys" };

    for (int focus = 0; focus < 8; ++focus)
    {
        vk05test::setParam (processor, "focus", (float) focus);
        EXPECT_EQ (Access::offLine (strip), juce::String ("Switch them on to find the spots worth a listen. FOCUS tells them what's normal for ") + phrases[focus] + ".");
    }

    const auto allClose = data::set (data::areaResult (120.0f, 0.0f, "", true), data::areaResult (900.0f, 0.0f, "", true), data::areaResult (8000.0f, 0.0f, "", true));
    const auto placeholders = data::set (data::placeholder (1), data::placeholder (2), data::placeholder (3));

    struct Case
    {
        velk::InsightSet results;
        int focus;
        bool reference;
        bool handled;
        const char* lines;
    };

    // In the first five rows handled is false, yet the all-handled face is expected: having no
    // live record is enough to bring it up. The flag matters for the wording when the records are
    // placeholders, as the last two rows show with the same records and focus. The third and
    // fourth rows show the focus changing whose range is named.
    const Case cases[] {
        { allClose, 0, false, false, "Nothing major left. The rest is taste. | Low, Mid and Top all sit within the range of finished records." },
        { allClose, 0, true, false, "Nothing major left. The rest is taste. | Low, Mid and Top all sit within your reference's normal range." },
        { allClose, 6, false, false, "Nothing major left. The rest is taste. | Low, Mid and Top all sit within a balanced drum bus's range." },
        { allClose, 1, true, false, "Nothing major left. The rest is taste. | Low, Mid and Top all sit within a balanced vocal's range." }, // a vocal never uses the reference
        { placeholders, 1, false, false, "Nothing stands out yet. | Play a longer, fuller part, then Listen again." },
        { placeholders, 1, false, true, "That's the list. | Listen again for a fresh look once you've made your changes." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lines);
        vk05test::setParam (processor, "focus", (float) c.focus);
        // Passing null takes away the profile left by the row before. Without that, the drum bus
        // row would run with the reference from the second row still in place.
        processor.setReferenceProfile (c.reference ? std::make_shared<velk::ReferenceProfile>() : nullptr);
        listenedTo (strip, c.results);
        strip.allHandled = c.handled;
        EXPECT_EQ (Access::face (strip), allHandled);
        EXPECT_EQ (Access::allHandledLines (strip), c.lines);
    }
}

TEST_F (InsightStripTest, TooltipsExplainTheShownRecord)
{
    // A new strip has neither its insights switched on nor a listen behind it, and the tooltip
    // must then be empty and not a general hint.
    EXPECT_EQ (strip.getTooltip(), ""); // nothing before a listen

    listenedTo (strip, data::lowMidTop());
    const auto areaTail = juce::String ("3 dB over your reference. Often a crowded low end.\n\nHEAR solos this area. USE puts the move on a free band. NEXT shows the next area.");
    EXPECT_EQ (strip.getTooltip(), "Compared with the range of finished records: " + areaTail);
    // Changes the processor and leaves the strip alone; the next tooltip already names the
    // reference, so the text is worked out when asked for and not stored at the listen.
    useReference();
    EXPECT_EQ (strip.getTooltip(), "Compared with your reference: " + areaTail);

    listenedTo (strip, data::threePeaks());
    const auto tail = juce::String ("\n\nHEAR solos just this area. USE puts the suggested cut on a free band (") + velk::formatGain (-6.0f) + ", Q 6.0); then COMPARE to check it at matched loudness. NEXT moves on to the next spot; the EQ stays as it is.";
    EXPECT_EQ (strip.getTooltip(), "A narrow peak at 420 Hz that stays the whole time it listened. It often sounds like a ring, a honk or a whistle that doesn't move with the notes.\n\nA LOT: further out than almost any finished record." + tail);

    // Swaps a narrow, strong finding for a wide, mild one, which changes both the description and
    // the rating. The frequency also crosses into kHz: 3100 is written as "3.1 kHz", while 420
    // stayed "420 Hz".
    strip.suggestions[0] = data::peak (1, 3100.0f, -3.5f, 1.0f, 0);
    strip.suggestions[0].move = "Cut it";
    EXPECT_EQ (strip.getTooltip(), "A wide area around 3.1 kHz sits above the frequencies either side of it, the whole time it listened. Low down that tends to read as mud or boom, in the middle as boxiness, higher up as harshness.\n\nLISTEN: mild; worth a listen, often fine.\n\nHEAR solos just this area. USE puts the suggested cut on a free band (); then COMPARE to check it at matched loudness. NEXT moves on to the next spot; the EQ stays as it is.");

    // The note alone is enough to switch the tooltip to the busy explanation; no swap band has
    // been set.
    strip.busyNote[0] = "Band 2 is the nearest.";
    EXPECT_TRUE (strip.getTooltip().startsWith ("Every band is already doing something, so there's nowhere free to put this cut."));

    // The busy note from the step above is still set, so this also checks that a placeholder
    // silences the tooltip even then.
    strip.suggestions[0] = data::placeholder (1);
    EXPECT_EQ (strip.getTooltip(), ""); // a placeholder has nothing to explain
}

TEST_F (InsightStripTest, KeysCallTheirCallbacks)
{
    // All callbacks write to this one list, so comparing it whole proves that the expected
    // callback ran once and that no other ran with it.
    std::vector<juce::String> calls;
    strip.onHear = [&] (int a)
    { calls.push_back ("hear " + juce::String (a)); };
    strip.onUse = [&] (int a)
    { calls.push_back ("use " + juce::String (a)); };
    strip.onDismiss = [&] (int a)
    { calls.push_back ("dismiss " + juce::String (a)); };
    strip.onHoverArea = [&] (int a)
    { calls.push_back ("hover " + juce::String (a)); };
    strip.onRemoveReference = [&]
    { calls.push_back ("remove"); };
    strip.onBackgroundClick = [&]
    { calls.push_back ("background"); };
    strip.onChooseReference = [&]
    { calls.push_back ("choose"); };
    strip.onCloseReference = [&]
    { calls.push_back ("close"); };

    // Sends just the mouse-up, which is where the strip acts. The list is emptied first and
    // returned as a copy, so a result holds the calls of that one release and an empty result
    // means nothing was called.
    const auto release = [&] (juce::Point<float> p, bool dragged = false)
    {
        calls.clear();
        strip.mouseUp (mouseEventAt (strip, p, dragged));
        return calls;
    };

    using Calls = std::vector<juce::String>;

    // Area view: NEXT walks on even into a suppressed area, and DONE on Top removes the reference.
    listenedTo (strip, data::set (data::areaResult (120.0f, -3.0f, "Heavy low end"), data::areaResult (900.0f, 0.0f, "", true), data::areaResult (8000.0f, 2.5f, "Dull top")));
    EXPECT_EQ (release (hearAt), Calls ({ "hear 0" }));
    EXPECT_EQ (release (useAt), Calls ({ "use 0" }));
    // NEXT on Low does three things: it moves currentArea from 0 to 1, sets the hold so that the
    // suppressed Mid is really shown, and reports the new area through the hover callback.
    EXPECT_EQ (release (nextAt), Calls ({ "hover 1" }));
    EXPECT_EQ (strip.currentArea, 1);
    EXPECT_TRUE (strip.holdArea);
    EXPECT_EQ (Access::firstLine (strip, strip.pickArea()), "MID  Close to the reference here");
    EXPECT_EQ (release (hearAt), Calls ({ "background" })); // only NEXT on a suppressed area
    EXPECT_EQ (release (nextAt), Calls ({ "hover 2" }));
    // The callback here just records the call and removes nothing, so the strip stays on Top. That
    // is why the following step marks band use on area 2.
    EXPECT_EQ (release (nextAt), Calls ({ "remove" }));
    EXPECT_EQ (release (backgroundAt), Calls ({ "background" }));
    EXPECT_EQ (release (backgroundAt, true), Calls()); // not after a drag

    // After USE the second key stops responding.
    strip.appliedBand[2] = 4;
    EXPECT_EQ (release (useAt), Calls ({ "background" }));

    // List view: always record 0, NEXT dismisses it.
    listenedTo (strip, data::threePeaks());
    // Clears the mark left by the area view. currentArea is still 2 as well, yet the next release
    // reports record 0, because a numbered list ignores it.
    strip.appliedBand[2] = -1;
    EXPECT_EQ (release (nextAt), Calls ({ "dismiss 0" }));

    // Swap dialog: SWAP uses, CANCEL clears the note, no swap band leaves CANCEL alone.
    strip.busyNote[0] = "Band 2 is the nearest.";
    // Stored from 0 like the other band indices, so 1 belongs to the "Band 2" of the note.
    strip.swapBand[0] = 1;
    EXPECT_EQ (release (swapAt), Calls ({ "use 0" }));
    // CANCEL is dealt with inside the strip: no callback runs, not even the background one, and
    // both the note and the swap band are reset.
    EXPECT_EQ (release (cancelAt), Calls());
    EXPECT_EQ (strip.busyNote[0], "");
    EXPECT_EQ (strip.swapBand[0], -1);
    // Writes the note to all areas, while the swap band stays at -1 from the cancel. The dialog is
    // up again but has no SWAP key, so a release at that spot counts as background.
    strip.setAllBusyNotes ("No band reaches here.");
    EXPECT_EQ (strip.busyNote[2], "No band reaches here.");
    EXPECT_EQ (release (swapAt), Calls ({ "background" }));

    // Reference panel: its two keys only, and nothing while measuring.
    strip.setAllBusyNotes ({});
    // Unlike the advice face, this panel does not report a click beside its keys as a background
    // click.
    strip.referenceFlag = true;
    EXPECT_EQ (release (chooseAt), Calls ({ "choose" }));
    EXPECT_EQ (release (closeAt), Calls ({ "close" }));
    EXPECT_EQ (release (backgroundAt), Calls());
    pretendMeasuring ("Night Drive.flac");
    EXPECT_EQ (release (chooseAt), Calls());
    EXPECT_EQ (release (closeAt), Calls());
}

// Two kinds of hover are kept apart: the callback reports which finding is on show as soon as the
// mouse is over the strip, while hoveredArea and hoveredButton are about the key under the mouse.
TEST_F (InsightStripTest, HoverPresentsTheShownFindingAndClearsOnExit)
{
    std::vector<int> hovered;
    strip.onHoverArea = [&] (int a)
    { hovered.push_back (a); };

    // Low is suppressed and nothing is held, so the finding on show is area 1, and that is the
    // number the hover callback must give.
    listenedTo (strip, data::set (data::areaResult (120.0f, 0.0f, "", true), data::areaResult (900.0f, -2.0f, "Boxy"), data::areaResult (8000.0f, 2.5f, "Dull top")));
    strip.mouseMove (mouseEventAt (strip, backgroundAt));
    EXPECT_EQ (hovered, std::vector<int> ({ 1 }));
    EXPECT_EQ (strip.hoveredArea, -1);

    strip.mouseMove (mouseEventAt (strip, useAt));
    EXPECT_EQ (strip.hoveredArea, 1);
    EXPECT_EQ (strip.hoveredButton, 1);
    EXPECT_TRUE (strip.hoverSecond);
    strip.mouseMove (mouseEventAt (strip, nextAt));
    EXPECT_TRUE (strip.hoverThird);
    EXPECT_FALSE (strip.hoverSecond);
    EXPECT_EQ (hovered.size(), 1u); // the presented area did not change

    // Leaving reports -1, so a listener can take down whatever it showed for the area, and the key
    // hover is cleared with it.
    strip.mouseExit (mouseEventAt (strip, nextAt));
    EXPECT_EQ (hovered, std::vector<int> ({ 1, -1 }));
    EXPECT_EQ (strip.hoveredArea, -1);

    strip.referenceFlag = true;
    strip.mouseMove (mouseEventAt (strip, closeAt));
    EXPECT_EQ (strip.referenceHover, 2);
    // While measuring, the panel has no live keys, so the move must also replace the earlier hover
    // value 2 with 0.
    pretendMeasuring ("Night Drive.wav");
    strip.mouseMove (mouseEventAt (strip, chooseAt));
    EXPECT_EQ (strip.referenceHover, 0);
}

TEST_F (InsightStripTest, ANewFindingFadesInAndTheSameOneDoesNot)
{
    listenedTo (strip, data::threePeaks());
    render ("insight_strip_fade_start");
    EXPECT_EQ (strip.shownFrequencyHz, 420.0f);
    // Stamped by the paint above, not by setting the suggestions, so it has to be read after that
    // render.
    const auto firstChange = strip.changeTimeMs;

    // Takes the first finding past its fade, and also puts time between the two stamps, so that
    // the greater-than check further down can tell a new stamp from the old one.
    vk05platform::advanceClockForTesting (400.0);
    auto same = data::threePeaks();
    // Only the title changes. The frequency is still 420 Hz, so the strip must treat it as the
    // same finding and leave the stamp alone.
    same[0].title = "Ring around 420 Hz, again";
    strip.suggestions = same;
    const auto settled = render ("insight_strip_fade_settled");
    EXPECT_EQ (strip.changeTimeMs, firstChange);

    // Fully faded in: the USE key's fill reaches its full colour.
    const auto useFill = settled.getPixelAt (670, 14);

    // A different frequency makes this a new finding. No clock step follows before the render, so
    // the picture catches the fade at its start.
    strip.suggestions[0] = data::peak (1, 2500.0f, -4.0f, 6.0f, 1);
    const auto fading = render ("insight_strip_fade_new");
    EXPECT_GT (strip.changeTimeMs, firstChange);
    EXPECT_EQ (strip.shownFrequencyHz, 2500.0f);
    EXPECT_LT (fading.getPixelAt (670, 14).getGreen(), useFill.getGreen()); // the new one starts transparent
}

TEST_F (InsightStripTest, UsedFindingShowsADrawnTick)
{
    listenedTo (strip, data::threePeaks());
    render ("insight_strip_before_use_fading"); // the fade-in starts at the first paint
    // Lets the fade finish, so the outline in the "before" picture has its full colour and can be
    // counted.
    vk05platform::advanceClockForTesting (1000.0);
    const auto before = render ("insight_strip_before_use");
    strip.appliedBand[0] = 2;
    const auto image = render ("insight_strip_used_tick");
    // The key spans x 658 to 716 and y 9 to 35, with its centre at (687, 22), the same point as
    // useAt.
    const juce::Rectangle<float> useKey (800.0f - 142.0f, 9.0f, 58.0f, 26.0f);
    const auto good = quorvelui::palette::good;

    // The key is gone: its outline no longer runs down its left edge.
    const juce::Rectangle<int> leftEdge ((int) useKey.getX() - 1, (int) useKey.getY() + 6, 3, 14);
    EXPECT_GT (data::countPixelsNear (before, leftEdge, good, 70), 3);
    EXPECT_EQ (data::countPixelsNear (image, leftEdge, good, 70), 0);

    // The tick's own strokes: points along both of its lines are drawn in the
    // green, and the space over its short arm (where the key's text sat) is not.
    const auto c = useKey.getCentre();
    const auto size = 12.0f;
    // The tick's three corners, as fractions of its 12 px size around the centre: a is about
    // (682.0, 22.2), b the low point at (685.6, 25.8) and e the upper right end at (692.4, 17.7).
    // These have to follow the strip's own drawing if the tick is moved or resized.
    const juce::Point<float> a { c.x - 0.42f * size, c.y + 0.02f * size }, b { c.x - 0.12f * size, c.y + 0.32f * size }, e { c.x + 0.45f * size, c.y - 0.36f * size };
    int onStroke = 0, samples = 0;

    // Takes eight points per stroke, from 15 to 85 percent of its length, leaving out the ends.
    // That makes 16 samples, of which 14 must be green, so two may fall on softened edge pixels.
    for (const auto& [from, to] : { std::pair { a, b }, std::pair { b, e } })
        for (float t = 0.15f; t <= 0.86f; t += 0.1f, ++samples)
        {
            // Pixel n covers n to n + 1 and has its centre at n + 0.5, so half a pixel is taken
            // off before rounding to find the pixel that holds the point.
            const auto p = from + (to - from) * t;
            onStroke += data::near (image.getPixelAt (juce::roundToInt (p.x - 0.5f), juce::roundToInt (p.y - 0.5f)), good, 70) ? 1 : 0;
        }

    EXPECT_GE (onStroke, samples - 2) << onStroke << " of " << samples;
    // Covers x 681 to 685 and y 17 to 21, above the short arm, which starts near y = 22. Green
    // here would mean that the key's text was still being drawn.
    const juce::Rectangle<int> overShortArm ((int) (c.x - 0.42f * size), (int) (c.y - 0.36f * size), 4, 4);
    EXPECT_EQ (data::countPixelsNear (image, overShortArm, good, 70), 0);
}

// A name is drawn exactly as the file is called; it is never taken for a path or a format.
TEST_F (InsightStripTest, TheLoaderTellsTheStripWhatBecameOfAFile)
{
    vk05test::TemporaryFolder temp;
    strip.referenceFlag = true;
    auto& loader = processor.getReferenceLoader();

    // An Ogg Vorbis song is measured like the others.
    const auto ogg = temp.folder.getChildFile ("Song %s %n.ogg");
    // 40 * 48000 samples at 48000 Hz make 40 seconds of noise.
    ASSERT_TRUE (vk05test::writeAudioFile (ogg, 48000.0, 1, 40 * 48000, vk05test::makeNoise (0.25f)));
    EXPECT_TRUE (Vk05AudioProcessor::isLoadableReferenceFile (ogg.getFullPathName()));
    loader.start (ogg.getFullPathName());
    EXPECT_EQ (processor.getReferenceLoadName(), "Song %s %n");
    render ("insight_strip_measuring_ogg");
    // Loading runs in the background, so the test waits for the state to leave measuring and then
    // tells success from failure: idle with a profile set is success.
    ASSERT_TRUE (vk05uitest::waitFor ([&]
                                      { return loader.getState() != velk::ReferenceLoader::State::measuring; }));
    EXPECT_EQ (loader.getState(), velk::ReferenceLoader::State::idle) << processor.getReferenceError();
    EXPECT_NE (processor.getReferenceProfile(), nullptr);
    EXPECT_EQ (Access::referenceKeyAt (strip, chooseAt), 1);

    // A streaming-service file is refused with the loader's own text.
    for (const auto* name : { "streamed.m4a", "streamed.mp4", "streamed.aac" })
    {
        SCOPED_TRACE (name);
        const auto file = temp.folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithText ("not audio"));
        loader.start (file.getFullPathName());
        ASSERT_TRUE (vk05uitest::waitFor ([&]
                                          { return loader.getState() != velk::ReferenceLoader::State::measuring; }));
        EXPECT_EQ (loader.getState(), velk::ReferenceLoader::State::failed);
        EXPECT_TRUE (processor.getReferenceError().isNotEmpty());
        EXPECT_EQ (Access::referenceKeyAt (strip, chooseAt), 1); // the keys are back
    }

    // Painted while the last refusal is still in place; the counted area is the left part of the
    // panel, x 18 to 518, where the error text is drawn.
    const auto image = render ("insight_strip_reference_refused");
    EXPECT_GT (data::countPixelsNear (image, { 18, 4, 500, 36 }, quorvelui::palette::good), 30); // the error in good
}
} // namespace
