/*
 * Checks the Insights note: which findings it lists, the text it shows, which part lies under the
 * pointer, what a release calls, and the pixels it paints. The note reads its state from the strip
 * and the processor, so tests set the strip's flags and suggestions directly and then ask the note
 * for text, parts or an image. Two numberings run side by side: a position is a column from 0 to
 * 2, while an area is an index into the strip's suggestions, and they differ as soon as a finding
 * is left out. Pointer positions and pixel checks assume a note of 524 x 198.
 */
#include <gtest/gtest.h>

#include "support/ProcessorTestAccess.h"

#include "panels/InsightNote.h"
#include "panels/InsightStrip.h"
#include "platform/Clock.h"
#include "processor/Vk05AudioProcessor.h"
#include "tests/panels/InsightTestData.h"
#include "tests/support/ProcessorHarness.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Palette.h"

#include <vector>

namespace velkui
{
// Forwards to the note's own functions, so that text and hit results can be checked without
// rendering.
struct InsightNoteTestAccess
{
    // Gives 0 to 2 for a column's position, -10 minus the position for its skip mark, -1 for the
    // switch, -2 and -3 for the card's choose and close keys, and -9 for no part.
    static int partAt (const InsightNote& n, juce::Point<float> p) { return n.partAt (p); }
    static juce::String listenStatus (const InsightNote& n) { return n.listenStatus(); }
    static juce::String label (const InsightNote& n, int area) { return n.label (area); }
    static juce::String headline (const InsightNote& n, int area) { return n.headline (area); }
    static juce::String bodyLine (const InsightNote& n) { return n.bodyLine(); }
    static juce::String cardLine (const InsightNote& n) { return n.cardLine(); }
};
} // namespace velkui

namespace
{
using Access = velkui::InsightNoteTestAccess;
using vk05paneltest::mouseEventAt;
namespace data = vk05paneltest;

using Areas = std::vector<int>;

// Points of a 524 x 198 note: columns start at x = 8, 180 and 352 (164 wide, y 34 to 190).
const juce::Point<float> column0 { 60.0f, 120.0f }, column1 { 250.0f, 120.0f }, column2 { 420.0f, 120.0f },
    skip0 { 158.0f, 48.0f }, skip1 { 330.0f, 48.0f }, switchOff { 507.0f, 16.0f }, title { 40.0f, 16.0f };

// The card's keys at the layout's scale of 524 / 360.
const juce::Point<float> chooseKey { 100.0f, 173.0f }, closeKey { 238.0f, 173.0f };

// Holds a real processor, strip and note. The note refers to the other two, so it is declared
// last: it is built after them and destroyed before them.
class InsightNoteTest : public ::testing::Test
{
protected:
    InsightNoteTest()
    {
        // Drops any clock advance that an earlier test left behind.
        vk05platform::resetClockForTesting();
        note.setSize (524, 198);
        // The layout is 360 units wide, so the scale is about 1.456 px per unit; the key positions
        // above depend on it.
        note.scale = 524.0f / 360.0f;
        note.statusText = [] (int area)
        { return "LMID 400 TO 10 O'CLOCK " + juce::String (area); };
    }

    // Puts the strip in the state after a finished listen. It leaves referenceFlag and allHandled
    // as they are, so a test that set one has to clear it itself.
    void listenedTo (const velk::InsightSet& results)
    {
        strip.insightsOn = true;
        strip.listened = true;
        strip.listening = false;
        strip.suggestions = results;
    }

    // The note fills three entries, one per column, with the area shown there or -1 for an empty
    // column.
    Areas listed() const
    {
        int areas[3];
        note.listedAreas (areas);
        return { areas[0], areas[1], areas[2] };
    }

    // Renders at scale 1, so image pixels equal the note's coordinates. The picture is also
    // written out under the given name, and a failed write fails the test.
    juce::Image render (const juce::String& name)
    {
        const auto image = note.createComponentSnapshot (note.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (data::writePng (image, name));
        return image;
    }

    Vk05AudioProcessor processor;
    velkui::InsightStrip strip { processor };
    velkui::InsightNote note { processor, strip };
};

TEST_F (InsightNoteTest, ListsValidAreasAndLiveFindingsPackedToTheFront)
{
    // Suppressing the middle finding leaves a gap at area 1, which the list has to close.
    auto peakSuppressedByAHole = data::threePeaks();
    peakSuppressedByAHole[1].suppressed = true;
    auto lowInvalid = data::lowMidTop();
    lowInvalid[0].valid = false;

    struct Case
    {
        const char* name;
        velk::InsightSet results;
        Areas expected;
    };

    // Placeholders, suppressed findings and invalid areas are dropped and the rest move up: with
    // area 1 suppressed the columns hold 0, 2, -1. An area that is already close to the reference
    // stays, because it still has something to say.
    const Case cases[] {
        { "three findings", data::threePeaks(), { 0, 1, 2 } },
        { "one finding and placeholders", data::set (data::peak (1, 420.0f, -6.0f, 6.0f, 2), data::placeholder (2), data::placeholder (3)), { 0, -1, -1 } },
        { "a suppressed finding closes up", peakSuppressedByAHole, { 0, 2, -1 } },
        { "only placeholders", data::set (data::placeholder (1), data::placeholder (2), data::placeholder (3)), { -1, -1, -1 } },
        { "low, mid and top", data::lowMidTop(), { 0, 1, 2 } },
        { "a close area is still listed", data::set (data::areaResult (120.0f, 0.0f, "", true), data::areaResult (900.0f, -2.0f, "Boxy"), data::areaResult (8000.0f, 0.0f, "", true)), { 0, 1, 2 } },
        { "an invalid area is not", lowInvalid, { 1, 2, -1 } },
        { "nothing yet", velk::InsightSet {}, { -1, -1, -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        listenedTo (c.results);
        EXPECT_EQ (listed(), c.expected);
    }
}

TEST_F (InsightNoteTest, ColumnsDrawLabelHeadlineAndStatus)
{
    // A list-view label follows the frequency, not the position: the 200 Hz hole is third.
    listenedTo (data::threePeaks());
    EXPECT_EQ (Access::label (note, 0), "MIDDLE");
    EXPECT_EQ (Access::label (note, 1), "TREBLE");
    EXPECT_EQ (Access::label (note, 2), "BASS");
    EXPECT_EQ (Access::headline (note, 0), "RING AROUND 420 HZ");
    EXPECT_EQ (Access::headline (note, 2), "HOLE AROUND 200 HZ");

    struct Edge
    {
        float hz;
        const char* label;
    };

    for (const auto& e : { Edge { 249.9f, "BASS" }, Edge { 250.0f, "MIDDLE" }, Edge { 2499.0f, "MIDDLE" }, Edge { 2500.0f, "TREBLE" } })
    {
        // Changing the frequency in place is enough, as the label is worked out on each call. The
        // limits belong to the upper label: 250 Hz is MIDDLE and 2500 Hz is TREBLE.
        strip.suggestions[0].frequencyHz = e.hz;
        EXPECT_EQ (Access::label (note, 0), e.label) << e.hz;
    }

    // The area view labels by area, whatever the frequency.
    listenedTo (data::set (data::areaResult (3000.0f, 0.0f, "", true), data::areaResult (100.0f, -2.0f, "Boxy around 900 Hz"), data::areaResult (300.0f, 2.5f, "Dull top")));
    EXPECT_EQ (Access::label (note, 0), "BASS");
    EXPECT_EQ (Access::label (note, 1), "MIDDLE");
    EXPECT_EQ (Access::label (note, 2), "TREBLE");
    EXPECT_EQ (Access::headline (note, 0), "CLOSE TO THE REFERENCE");
    EXPECT_EQ (Access::headline (note, 1), "BOXY AROUND 900 HZ");
}

TEST_F (InsightNoteTest, StatusAndBodyLinesFollowTheListen)
{
    // This setting supplies the word VOCAL that ends the status line after a listen.
    vk05test::setParam (processor, "focus", 1.0f);

    struct Case
    {
        const char* name;
        bool insightsOn, listening, listened, allHandled;
        velk::InsightSet results;
        const char* status;
        const char* body;
    };

    const auto placeholders = data::set (data::placeholder (1), data::placeholder (2), data::placeholder (3));
    const auto allClose = data::set (data::areaResult (120.0f, 0.0f, "", true), data::areaResult (900.0f, 0.0f, "", true), data::areaResult (8000.0f, 0.0f, "", true));
    // Starts from three valid areas and clears just the valid flag, so the results still count as
    // the area view but none of them is listed.
    auto allInvalid = allClose;

    for (auto& r : allInvalid)
        r.valid = false;

    // The body line fills in when there are no columns to show, which is why it is empty with
    // findings. With the same placeholders, allHandled alone decides between "nothing stands out
    // yet" and "that's the list".
    const Case cases[] {
        { "before a listen", true, false, false, false, {}, "", "Press LISTEN and play the part that bothers you." },
        { "listening", true, true, false, false, {}, "LISTENING  0 / 15 S", "Listening. Keep the track playing." },
        { "findings", true, false, true, false, data::threePeaks(), "LISTENED 0 S     VOCAL", "" },
        { "nothing yet", true, false, true, false, placeholders, "LISTENED 0 S     VOCAL", "Nothing stands out yet. Play a longer, fuller part, then LISTEN again." },
        { "all handled", true, false, true, true, placeholders, "LISTENED 0 S     VOCAL", "That's the list. LISTEN again once you've made your changes." },
        { "area view, nothing listed", true, false, true, false, allInvalid, "LISTENED 0 S     VOCAL", "Nothing major left. The rest is taste." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every flag is written for each case, so none carries over from the case before.
        strip.insightsOn = c.insightsOn;
        strip.listening = c.listening;
        strip.listened = c.listened;
        strip.allHandled = c.allHandled;
        strip.suggestions = c.results;
        EXPECT_EQ (Access::listenStatus (note), c.status);
        EXPECT_EQ (Access::bodyLine (note), c.body);
    }
}

TEST_F (InsightNoteTest, PartsUnderThePointer)
{
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        std::vector<std::pair<juce::Point<float>, int>> parts;
    };

    // The finding sits in area 1 but is listed first, so it answers as part 0 in the first column.
    const auto onePeak = data::set (data::placeholder (1), data::peak (2, 300.0f, -3.0f, 6.0f, 1), data::placeholder (3));

    // A column includes its left and top edge and excludes its right and bottom one: (8, 34) hits,
    // while x = 172 and y = 190 miss. The reference card covers the columns and the switch, so
    // just its two keys answer there.
    const Case cases[] {
        { "insights off", [&]
          { strip.suggestions = data::threePeaks(); strip.listened = true; },
          { { column0, -9 }, { switchOff, -9 }, { skip0, -9 } } },
        { "before a listen", [&]
          { strip.insightsOn = true; },
          { { switchOff, -1 }, { column0, -9 }, { skip0, -9 } } },
        { "three findings", [&]
          { listenedTo (data::threePeaks()); },
          { { switchOff, -1 }, { skip0, -10 }, { skip1, -11 }, { column0, 0 }, { column1, 1 }, { column2, 2 }, { title, -9 }, { { 8.0f, 34.0f }, 0 }, { { 172.0f, 100.0f }, -9 }, { { 60.0f, 190.0f }, -9 } } },
        { "one finding", [&]
          { listenedTo (onePeak); },
          { { column0, 0 }, { skip0, -10 }, { column1, -9 }, { skip1, -9 } } },
        { "reference card", [&]
          { listenedTo (data::threePeaks()); strip.referenceFlag = true; },
          { { chooseKey, -2 }, { closeKey, -3 }, { switchOff, -9 }, { column1, -9 }, { skip0, -9 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The suggestions are not cleared. The second case therefore still holds the three
        // findings of the first, which shows that columns stay away until a listen has finished.
        strip.insightsOn = strip.listening = strip.listened = strip.referenceFlag = false;
        c.setUp();

        for (const auto& [point, part] : c.parts)
            EXPECT_EQ (Access::partAt (note, point), part) << point.toString();
    }
}

TEST_F (InsightNoteTest, ReleasesCallTheirCallbacksWithTheListedArea)
{
    // Each callback writes its name and argument here, so one comparison shows both which one ran
    // and that no other did.
    std::vector<juce::String> calls;
    note.onPickArea = [&] (int a)
    { calls.push_back ("pick " + juce::String (a)); };
    note.onSkip = [&] (int a)
    { calls.push_back ("skip " + juce::String (a)); };
    note.onSwitchOff = [&]
    { calls.push_back ("off"); };
    note.onChooseReference = [&]
    { calls.push_back ("choose"); };
    note.onCloseReference = [&]
    { calls.push_back ("close"); };

    const auto release = [&] (juce::Point<float> p)
    {
        calls.clear();
        // No mouse move comes first: the release finds its part from its own position, not from
        // the hovered one.
        note.mouseUp (mouseEventAt (note, p));
        return calls;
    };

    using Calls = std::vector<juce::String>;

    // The second listed position holds area 2 when the middle finding is suppressed.
    auto results = data::threePeaks();
    // With areas 0 and 2 left, the second column must report area 2, not its position 1, and the
    // third column is empty.
    results[1].suppressed = true;
    listenedTo (results);
    EXPECT_EQ (release (column0), Calls ({ "pick 0" }));
    EXPECT_EQ (release (column1), Calls ({ "pick 2" }));
    EXPECT_EQ (release (skip1), Calls ({ "skip 2" })); // a skip mark inside a column never picks
    EXPECT_EQ (release (column2), Calls());
    EXPECT_EQ (release (switchOff), Calls ({ "off" }));
    EXPECT_EQ (release (title), Calls());

    // While the card is up, points that meant the switch or a column a moment ago call nothing.
    strip.referenceFlag = true;
    EXPECT_EQ (release (chooseKey), Calls ({ "choose" }));
    EXPECT_EQ (release (closeKey), Calls ({ "close" }));
    EXPECT_EQ (release (switchOff), Calls());
    EXPECT_EQ (release (column0), Calls());

    // Empty callbacks are skipped.
    strip.referenceFlag = false;
    note.onPickArea = nullptr;
    EXPECT_EQ (release (column0), Calls());
}

TEST_F (InsightNoteTest, TooltipsFollowTheHoveredPart)
{
    listenedTo (data::threePeaks());

    struct Case
    {
        juce::Point<float> p;
        juce::String tooltip;
    };

    // The tooltip gives the finding in full, then what the buttons would do with its frequency and
    // gain. The title has no part under it and so no text.
    const Case cases[] {
        { switchOff, "Switch Insights off. The chart takes the space back." },
        { skip0, "Put this one away (as SKIP)." },
        { column0, "Ring around 420 Hz\n\nPick it, then HEAR solos just this area, USE turns the knobs for you (420 Hz, -6.0 dB), SKIP moves on. The EQ only changes when you press USE." },
        { column2, "Hole around 200 Hz\n\nPick it, then HEAR solos just this area, USE turns the knobs for you (200 Hz, 2.0 dB), SKIP moves on. The EQ only changes when you press USE." },
        { title, "" },
    };

    for (const auto& c : cases)
    {
        note.mouseMove (mouseEventAt (note, c.p));
        EXPECT_EQ (note.getTooltip(), c.tooltip) << c.p.toString();
    }

    note.mouseMove (mouseEventAt (note, switchOff));
    // The pointer does not move between these checks. The tooltip must follow the flags as they
    // are when it is asked for, not the part remembered from the last move.
    strip.referenceFlag = true;
    EXPECT_EQ (note.getTooltip(), "");
    strip.referenceFlag = false;
    strip.insightsOn = false;
    EXPECT_EQ (note.getTooltip(), "");

    // Leaving the note forgets the hovered part, so no column stays highlighted.
    note.mouseExit (mouseEventAt (note, switchOff));
    EXPECT_EQ (note.hoverPart, -9);
}

TEST_F (InsightNoteTest, RendersThreeFindingsWithTheCurrentOneMarked)
{
    listenedTo (data::threePeaks());
    // Area 1 is picked and the third column is hovered, so one image shows a current, a plain and
    // a hovered column.
    note.pickedArea = 1;
    note.mouseMove (mouseEventAt (note, column2));
    std::vector<int> asked;
    // Set after the mouse move, so the list records what the rendering asks for and nothing from
    // hovering.
    note.statusText = [&] (int area)
    {
        asked.push_back (area);
        return area == 1 ? juce::String ("LMID 400 TO 10 O'CLOCK") : juce::String ("DONE ON HPF");
    };

    const auto image = render ("insight_note_three_findings");
    // One paint asks once for each listed area, from left to right.
    EXPECT_EQ (asked, std::vector<int> ({ 0, 1, 2 }));

    // Column fills: current, plain, hovered (inside each, clear of text).
    EXPECT_TRUE (data::near (image.getPixelAt (184, 186), juce::Colour (0xffe6dcc0)));
    // A plain column is the hovered colour laid over the paper at 0xd9 / 255, about 85 %; hovering
    // shows that colour in full.
    EXPECT_TRUE (data::near (image.getPixelAt (12, 186), juce::Colour (0xffb5a988).interpolatedWith (juce::Colour (0xffd3c8aa), 0xd9 / 255.0f)));
    EXPECT_TRUE (data::near (image.getPixelAt (356, 186), juce::Colour (0xffd3c8aa)));

    // The current column's brick outline and status line, none elsewhere.
    const auto brick = quorvelui::palette::brick;
    // The three boxes cover the lower part of each column, y 130 to 190, where the status line
    // stands. More than 40 brick pixels are asked for in the middle one and none beside it.
    EXPECT_GT (data::countPixelsNear (image, { 180, 130, 164, 60 }, brick), 40);
    EXPECT_EQ (data::countPixelsNear (image, { 8, 130, 164, 60 }, brick), 0);
    EXPECT_EQ (data::countPixelsNear (image, { 352, 130, 164, 60 }, brick), 0);

    // Ink in each headline box.
    for (const auto x : { 18, 190, 362 })
        EXPECT_GT (data::countPixelsNear (image, { x, 62, 144, 40 }, juce::Colour (0xff3a332a)), 50) << x;
}

TEST_F (InsightNoteTest, RendersWhileListeningAndTheReferenceCard)
{
    strip.insightsOn = strip.listening = true;
    auto image = render ("insight_note_listening");
    EXPECT_GT (data::countPixelsNear (image, { 12, 34, 500, 24 }, juce::Colour (0xff3a332a)), 100); // "Listening. Keep the track playing."
    // This point lies inside the progress track, which spans x 12 to 512 and y 74 to 78.
    const auto track = image.getPixelAt (300, 75);
    EXPECT_TRUE (data::near (track, juce::Colour (0xffb5a988).interpolatedWith (juce::Colour (0xff3a332a), 0.15f), 8)); // nothing heard yet: only the track

    strip.listening = false;
    strip.referenceFlag = true;
    image = render ("insight_note_reference_card");
    EXPECT_TRUE (data::near (image.getPixelAt (10, 100), juce::Colour (0xffd9cfb4)));
    EXPECT_EQ (Access::cardLine (note), "Drop a finished record you like anywhere on the EQ, or choose one. Only its shape is kept.");
    EXPECT_GT (data::countPixelsNear (image, { 20, 160, 160, 27 }, juce::Colour (0xff3a332a)), 30); // CHOOSE A FILE

    note.mouseMove (mouseEventAt (note, chooseKey));
    image = render ("insight_note_reference_card_hover");
    // The hovered key's text changes from ink to brick, so the same box is searched for the other
    // colour.
    EXPECT_GT (data::countPixelsNear (image, { 20, 160, 160, 27 }, quorvelui::palette::brick), 30);

    // A name is drawn as it is; it never reaches a path or a format.
    auto& loader = processor.getReferenceLoader();
    // The file does not exist, so loading ends in the failed state, but the loader keeps the name.
    // That lets the measuring text be checked without a real measurement.
    loader.start ("/nonexistent-folder/Mix %s%n%x {0} \\..\\passwd.wav");
    // Loading finishes in the background, so the test has to wait before it reads the state or
    // sets another one.
    ASSERT_TRUE (vk05uitest::waitFor ([&]
                                      { return loader.getState() == velk::ReferenceLoader::State::failed; }));
    EXPECT_EQ (Access::cardLine (note), processor.getReferenceError());
    // Forces the state so that the card names the file. It shows the name without folder and
    // extension, with the percent signs and braces unchanged.
    Vk05ProcessorTestAccess::setLoaderState (loader, velk::ReferenceLoader::State::measuring, loader.getProgress());
    EXPECT_EQ (Access::cardLine (note), "Measuring Mix %s%n%x {0} \\..\\passwd" + juce::String::fromUTF8 ("\xe2\x80\xa6"));
    image = render ("insight_note_reference_card_measuring");
    EXPECT_EQ (data::countPixelsNear (image, { 20, 160, 160, 27 }, juce::Colour (0xff3a332a)), 0); // no keys while measuring
}

// While listening, the track runs the width of the note and the brick bar
// over it as far as the listen has got, never outside the track.
TEST_F (InsightNoteTest, ListenProgressFillsTheTrackInBrick)
{
    strip.insightsOn = strip.listening = true;
    const auto paperColour = juce::Colour (0xffb5a988);
    const auto trackColour = paperColour.interpolatedWith (juce::Colour (0xff3a332a), 0.15f);

    struct Case
    {
        float seconds, progress;
        int barEnd; // the track is 12 to 512 (u = 500), y 74 to 78
        const char* status;
    };

    // The bar ends at 12 + 500 * progress: 0.25 gives 137, and 1.6 is cut to 1 and gives 512. The
    // text comes from the seconds, rounded, so 3.7 reads 4 and 7.5 reads 8. Progress of 0.25 is
    // not quite 3.7 / 15, so the two values cannot be swapped unnoticed.
    const Case cases[] {
        { 0.0f, 0.0f, 12, "LISTENING  0 / 15 S" },
        { 3.7f, 0.25f, 137, "LISTENING  4 / 15 S" },
        { 7.5f, 0.5f, 262, "LISTENING  8 / 15 S" },
        { 15.0f, 1.0f, 512, "LISTENING  15 / 15 S" },
        { 15.0f, 1.6f, 512, "LISTENING  15 / 15 S" }, // clamped: no bar beyond the track
        { 0.0f, -0.2f, 12, "LISTENING  0 / 15 S" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.progress);
        Vk05ProcessorTestAccess::setListenProgress (processor, c.seconds, c.progress);
        EXPECT_EQ (Access::listenStatus (note), c.status);

        const auto image = render ("insight_note_listening_" + juce::String (juce::roundToInt (c.progress * 100.0f)));
        const juce::Rectangle<int> bar (12, 74, c.barEnd - 12, 4);
        const juce::Rectangle<int> track (c.barEnd, 74, 512 - c.barEnd, 4);
        // The bar is 4 px high and every pixel of it must match, as must the rest of the track. At
        // zero progress the bar's box is empty and the expected count is 0.
        EXPECT_EQ (data::countPixelsNear (image, bar, quorvelui::palette::brick, 8), bar.getWidth() * 4);
        EXPECT_EQ (data::countPixelsNear (image, track, trackColour, 8), track.getWidth() * 4);
        // The strips just right of the track and just below it must stay free of brick.
        EXPECT_EQ (data::countPixelsNear (image, { 512, 70, 12, 12 }, quorvelui::palette::brick, 40), 0);
        EXPECT_EQ (data::countPixelsNear (image, { 12, 78, 500, 6 }, quorvelui::palette::brick, 40), 0);
    }

    // A finished listen draws no bar, whatever progress is left standing.
    strip.listening = false;
    strip.listened = true;
    // Placeholders list no columns, so the picture has neither a bar nor a picked column to draw
    // in brick.
    strip.suggestions = data::set (data::placeholder (1), data::placeholder (2), data::placeholder (3));
    const auto image = render ("insight_note_listened_no_bar");
    EXPECT_EQ (data::countPixelsNear (image, { 12, 74, 500, 4 }, quorvelui::palette::brick, 40), 0);
}
} // namespace

//==============================================================================
// The longest texts the card and the status lines are given wrap inside their
// boxes; what still does not fit is read whole in the tooltip.
TEST_F (InsightNoteTest, CardAndStatusTextsWrapAndTheRestIsInTheTooltip)
{
    strip.referenceFlag = true;
    auto& loader = processor.getReferenceLoader();
    // Card text is measured in layout units, so the size is divided by the scale: 360 wide and
    // about 136 high.
    const auto W = 524.0f / note.scale, H = 198.0f / note.scale;
    const auto cardFont = velkui::InsightNote::cardFont();
    // Wraps the card's current line into a box that starts at 22.5 and ends at the given bottom.
    // With the keys drawn the text ends 30 units above the lower edge; while measuring there are
    // no keys and it may run to 8 units above it.
    const auto cardLines = [&] (float bottom)
    { return quorvelui::wrapText (Access::cardLine (note), cardFont, W - 28.0f, quorvelui::linesThatFit (cardFont, bottom - 22.5f), 0.8f); };

    // The invitation: whole, on two lines above the keys, so no tooltip.
    auto wrapped = cardLines (H - 30.0f);
    EXPECT_TRUE (wrapped.complete);
    EXPECT_EQ (wrapped.lines.size(), 2);
    EXPECT_EQ (wrapped.lines.joinIntoString (" "), Access::cardLine (note));
    EXPECT_EQ (note.getTooltip(), "");
    auto image = render ("insight_note_reference_card_wrapped");
    EXPECT_GT (data::countPixelsNear (image, { 20, 50, 480, 14 }, juce::Colour (0xff3a332a), 60), 30); // the second line

    // The longest failure of the loader wraps whole too.
    loader.start ("/nonexistent-folder/missing.wav");
    // The line on the card is now the loader's error, which may be a shorter one than the text
    // checked next.
    ASSERT_TRUE (vk05uitest::waitFor ([&]
                                      { return loader.getState() == velk::ReferenceLoader::State::failed; }));
    const juce::String longest ("The Vorlo EQ couldn't read this file. If it came from a streaming service it's copy-protected: use a bought download or a CD rip.");
    // The longest message is wrapped directly, because a missing file need not produce it.
    EXPECT_TRUE (quorvelui::wrapText (longest, cardFont, W - 28.0f, quorvelui::linesThatFit (cardFont, H - 30.0f - 22.5f), 0.8f).complete);
    EXPECT_TRUE (cardLines (H - 30.0f).complete);
    EXPECT_EQ (note.getTooltip(), "");

    // A file name too long for the card: cut there, whole in the tooltip.
    loader.start ("/nonexistent-folder/" + juce::String::repeatedString ("A very long name for a record ", 30) + ".wav");
    // Waiting for the failure first keeps the background load from changing the state after it is
    // forced below. The name is 30 characters repeated 30 times, so it cannot fit even the taller
    // box.
    ASSERT_TRUE (vk05uitest::waitFor ([&]
                                      { return loader.getState() == velk::ReferenceLoader::State::failed; }));
    Vk05ProcessorTestAccess::setLoaderState (loader, velk::ReferenceLoader::State::measuring, 0.5f);
    EXPECT_FALSE (cardLines (H - 8.0f).complete);
    // The tooltip repeats the line just when the card had to cut it.
    EXPECT_EQ (note.getTooltip(), Access::cardLine (note));

    // Status lines: the longest the editor writes fit their two lines.
    strip.referenceFlag = false;
    listenedTo (data::set (data::areaResult (120.0f, -4.0f, "Boomy"), data::areaResult (900.0f, -3.0f, "Boxy"), data::areaResult (6000.0f, -3.0f, "Harsh")));

    for (const auto* status : { "BANDS BUSY: USE MOVES HMID HERE", "HMID 2.5k TO 10 O'CLOCK, HF DOWN", "HMID 2.5k, DYN ON", "HEARING JUST THIS AREA", "BANDS BUSY: FREE ONE UP" })
    {
        SCOPED_TRACE (status);
        // Status text is measured in pixels, not layout units: the column's 164 less 10 on either
        // side, over two lines.
        EXPECT_TRUE (quorvelui::wrapText (status, velkui::InsightNote::statusFont(), 164.0f - 20.0f, 2, 0.9f).complete);
        note.statusText = [status] (int)
        { return juce::String (status); };
        // Hovering the column makes its tooltip the current one. The earlier checks on the card
        // needed no pointer.
        note.mouseMove (mouseEventAt (note, column0));
        EXPECT_FALSE (note.getTooltip().contains (status)); // it fits: not repeated
    }

    // One that does not fit is read whole in its column's tooltip.
    const auto tooLong = juce::String::repeatedString ("STATUS ", 12).trim();
    // Twelve repeats are too long for two lines of 144 px, so the full status is added at the end
    // of the column's tooltip.
    note.statusText = [tooLong] (int)
    { return tooLong; };
    note.mouseMove (mouseEventAt (note, column1));
    EXPECT_TRUE (note.getTooltip().endsWith (tooLong)) << note.getTooltip();
}

TEST_F (InsightNoteTest, HiddenCardKeysDoNothingWhileMeasuring)
{
    strip.referenceFlag = true;
    int chosen = 0, closed = 0;
    note.onChooseReference = [&]
    { ++chosen; };
    note.onCloseReference = [&]
    { ++closed; };

    auto& loader = processor.getReferenceLoader();
    // The forced state hides the keys without starting a real load.
    Vk05ProcessorTestAccess::setLoaderState (loader, velk::ReferenceLoader::State::measuring, 0.3f);

    for (const auto p : { chooseKey, closeKey })
    {
        // Hover, cursor and release are checked together, because a hidden key that still answered
        // any of them would act on something the user cannot see.
        note.mouseMove (mouseEventAt (note, p));
        EXPECT_EQ (note.hoverPart, velkui::InsightNote::nothing);
        EXPECT_EQ (note.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
        note.mouseUp (mouseEventAt (note, p));
    }

    EXPECT_EQ (chosen, 0);
    EXPECT_EQ (closed, 0);

    // Drawn again once the measurement ends, and they answer again.
    Vk05ProcessorTestAccess::setLoaderState (loader, velk::ReferenceLoader::State::idle, 0.0f);
    // The pointer was not moved again, so the releases work although no key counts as hovered.
    note.mouseUp (mouseEventAt (note, chooseKey));
    note.mouseUp (mouseEventAt (note, closeKey));
    EXPECT_EQ (chosen, 1);
    EXPECT_EQ (closed, 1);
}
