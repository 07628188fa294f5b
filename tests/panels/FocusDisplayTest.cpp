/*
 * Drives two panel components, the focus selector and the reference bar, with hand-made mouse
 * events and directly set fields, then checks their values, callbacks, tooltips and rendered
 * pixels. The selector is bound to the focus parameter of a real processor, so a press is followed
 * through to the parameter and back to the index the selector holds. The bar has no processor: its
 * fields are plain inputs, and its text, click result and picture are worked out from them.
 * GoogleTest builds a new fixture for each test, but the rows of a case table share one component,
 * so a row has to set what it depends on before it acts.
 */
#include <gtest/gtest.h>

#include "analysis/Focus.h"
#include "panels/FocusDisplay.h"
#include "processor/Vk05AudioProcessor.h"
#include "tests/panels/PanelTestSupport.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Palette.h"

namespace
{
namespace palette = quorvelui::palette;
using namespace vk05test;

const juce::Colour background { 0xff20201e };

// The display's green, told apart from the greys around it.
bool isGreen (juce::Colour c)
{
    // Green must lead both other channels by a margin, so a grey fails however bright it is: the
    // background has green 32, which is not above 32 + 25.
    return c.getGreen() > c.getRed() + 25 && c.getGreen() > c.getBlue() + 20;
}

// Holds a selector placed off its parent's origin, so a rectangle in parent coordinates can be
// told from a local one.
class FocusSelectTest : public ::testing::Test
{
protected:
    FocusSelectTest()
    {
        parent.setBounds (0, 0, 300, 60);
        parent.addAndMakeVisible (select);
        select.setBounds (10, 20, 200, 24);
        select.choices = velk::getFocusNames();
    }

    juce::RangedAudioParameter& focus() { return *processor.parameters.getParameter ("focus"); }
    // The parameter stores a 0 to 1 value; converting back gives a float that may sit just beside
    // the index, so it is rounded rather than cut.
    int focusValue() { return juce::roundToInt (focus().convertFrom0to1 (focus().getValue())); }

    void setFocus (int index)
    {
        focus().setValueNotifyingHost (focus().convertTo0to1 ((float) index));
    }

    // y 12 is half the height, so x alone decides which part is pressed.
    void press (float x) { select.mouseDown (panelMouse (select, { x, 12.0f }, leftButton)); }

    Vk05AudioProcessor processor;
    juce::Component parent;
    // Declared last, so it is destroyed first, while the parameter it was given and its parent
    // still exist.
    vorloui::FocusSelect select { *processor.parameters.getParameter ("focus") };
};

TEST_F (FocusSelectTest, PartsOfTheDisplay)
{
    struct Case
    {
        float x, y;
        // 0 is the left key, 1 the screen, 2 the right key and -1 no part. Each part includes its
        // left edge but not its right one: 30.0 is already in the gap, 38.0 already on the screen.
        int part;
    };

    // 200 x 24: keys 0-30 and 170-200, screen 38-162, 8 px gaps between.
    const Case cases[] {
        { 0.0f, 0.0f, 0 },
        { 29.9f, 23.9f, 0 },
        { 30.0f, 10.0f, -1 },
        { 37.9f, 10.0f, -1 }, // left gap
        { 38.0f, 10.0f, 1 },
        { 161.9f, 10.0f, 1 },
        { 162.0f, 10.0f, -1 },
        { 169.9f, 10.0f, -1 }, // right gap
        { 170.0f, 10.0f, 2 },
        { 199.9f, 10.0f, 2 },
        { 200.0f, 10.0f, -1 },
        { 10.0f, -0.1f, -1 },
        { 10.0f, 24.0f, -1 },
        { 100.0f, 24.0f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (select.hitPart ({ c.x, c.y }), c.part) << c.x << ", " << c.y;
}

// A step moves by one and wraps at the length of the list. With 3 choices and a current value of
// 5, left gives 4, which wraps to 1, and right gives 6, which wraps to 0.
TEST_F (FocusSelectTest, StepsWrapBothWaysAsOneGestureEach)
{
    struct Case
    {
        int start;
        float x; // 10 the left key, 190 the right key
        int numChoices;
        int expected;
    };

    const Case cases[] {
        { 0, 10.0f, 8, 7 },  // left from the first wraps to the last
        { 7, 190.0f, 8, 0 }, // right from the last wraps to the first
        { 3, 10.0f, 8, 2 },
        { 3, 190.0f, 8, 4 },
        { 5, 190.0f, 3, 0 }, // a current value beyond a short list still lands inside it
        { 5, 10.0f, 3, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " at " + juce::String (c.x) + " of " + juce::String (c.numChoices));
        setFocus (c.start);
        // The rest of the row means nothing if the selector has not followed the parameter, so a
        // mismatch ends the test here.
        ASSERT_EQ (PanelAccess::current (select), c.start);

        // The row before may have shortened the list, so it is filled again before being cut.
        select.choices = velk::getFocusNames();
        // removeRange limits the count to what is there: from 3 it leaves entries 0 to 2, and from
        // 8 it leaves the first eight.
        select.choices.removeRange (c.numChoices, 8);

        // Created after setFocus, so only what the press does is counted.
        GestureCount gestures (focus());
        press (c.x);

        EXPECT_EQ (focusValue(), c.expected);
        EXPECT_EQ (PanelAccess::current (select), c.expected);
        // The gesture opens and closes within mouseDown; no mouseUp is sent. A begin without its
        // end would leave a host thinking the control is still held.
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

TEST_F (FocusSelectTest, EmptyListAndGapsDoNothing)
{
    int lists = 0;
    select.onShowList = [&] (juce::Rectangle<int>)
    { ++lists; };
    setFocus (4);

    select.choices.clear();
    // Counting starts after the focus was set to 4, so that change is not included.
    GestureCount gestures (focus());

    // Both keys, then both gaps. With no choices a key has nothing to wrap around, so it must
    // leave the parameter alone.
    for (const auto x : { 10.0f, 190.0f, 34.0f, 165.0f })
        press (x);

    EXPECT_EQ (focusValue(), 4);
    EXPECT_EQ (gestures.begins + gestures.ends + gestures.changes, 0);
    EXPECT_EQ (lists, 0);

    // No name to show either: the screen before the list mark (x 144) has no green.
    const auto image = renderOver (select);
    int green = 0;

    for (int y = 0; y < 24; ++y)
        for (int x = 38; x < 140; ++x)
            green += isGreen (image.getPixelAt (x, y)) ? 1 : 0;

    EXPECT_EQ (green, 0);
}

TEST_F (FocusSelectTest, ScreenAsksForTheListBelowItsBounds)
{
    juce::Rectangle<int> asked;
    select.onShowList = [&] (juce::Rectangle<int> area)
    { asked = area; };

    press (100.0f);
    // The area is the selector's whole bounds in its parent's coordinates, hence 10, 20 and not 0,
    // 0.
    EXPECT_EQ (asked, juce::Rectangle<int> (10, 20, 200, 24));

    select.onShowList = nullptr;
    press (100.0f); // no callback: nothing happens
}

TEST_F (FocusSelectTest, FollowsTheParameterAndHovers)
{
    setFocus (6);
    EXPECT_EQ (PanelAccess::current (select), 6);

    select.mouseMove (panelMouse (select, { 100.0f, 12.0f }));
    EXPECT_EQ (PanelAccess::hovered (select), 1);
    select.mouseMove (panelMouse (select, { 34.0f, 12.0f }));
    EXPECT_EQ (PanelAccess::hovered (select), -1);
    // Puts the hover on a key again, so the exit below has something to clear.
    select.mouseMove (panelMouse (select, { 195.0f, 12.0f }));
    EXPECT_EQ (PanelAccess::hovered (select), 2);
    select.mouseExit (panelMouse (select, { 400.0f, 12.0f }));
    EXPECT_EQ (PanelAccess::hovered (select), -1);
    EXPECT_EQ (select.getTitle(), "Focus");
}

TEST_F (FocusSelectTest, RenderShowsTheChoiceOnTheScreen)
{
    setFocus (1);
    // Taken before any mouse event, as the picture without hover that the later one is compared
    // with.
    const auto idle = renderOver (select, background);
    select.mouseMove (panelMouse (select, { 10.0f, 12.0f }));
    const auto hovered = renderOver (select, background);
    vk05uitest::writePng (idle, "panel_focus_select");
    vk05uitest::writePng (hovered, "panel_focus_select_left_hovered");

    // Green text only on the screen, between x 50 and W - 38.
    int green = 0, outside = 0;

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            if (isGreen (idle.getPixelAt (x, y)))
                ++((x >= 50 && x < 162) ? green : outside);

    // The count only shows that text was drawn, without depending on the exact glyph shapes.
    EXPECT_GT (green, 20);
    EXPECT_EQ (outside, 0);

    // The screen is dark; the step keys are light, the hovered one lighter.
    EXPECT_LT (idle.getPixelAt (45, 3).getBrightness(), 0.1f);
    EXPECT_GT (idle.getPixelAt (4, 3).getBrightness(), 0.7f);
    EXPECT_GT (hovered.getPixelAt (4, 3).getBrightness(), idle.getPixelAt (4, 3).getBrightness());
    // Hover changes the key under the mouse only, so the right key's pixel must be identical in
    // both pictures.
    EXPECT_EQ (hovered.getPixelAt (195, 3), idle.getPixelAt (195, 3));

    // The arrows: the left one's tip points left of the key's centre.
    EXPECT_LT (idle.getPixelAt (13, 12).getBrightness(), 0.4f);
    // The left key spans 0 to 30 with its centre at 15. The arrow covers x 13, while x 19, as far
    // as 4 px right of the centre, is no longer that dark.
    EXPECT_GT (idle.getPixelAt (19, 12).getBrightness(), 0.4f);
}

//==============================================================================
class ReferenceBarTest : public ::testing::Test
{
protected:
    ReferenceBarTest() { bar.setBounds (0, 0, 260, 26); }

    // Keeps the shared fonts alive for the whole test; declared before the bar, so they outlast
    // it.
    juce::SharedResourcePointer<quorvelui::Fonts> fonts;
    vorloui::ReferenceBar bar;
};

// The order of precedence is measuring, then a failure that has a text, then the reference name,
// then the prompt to load. Progress is rounded to whole percent, so 0.456 reads 46%, and the text
// is shown in capitals.
TEST_F (ReferenceBarTest, TextInEachLoaderState)
{
    struct Case
    {
        bool measuring;
        float progress;
        bool failed;
        const char* loaderText;
        const char* name;
        const char* expected;
    };

    const Case cases[] {
        { false, 0.0f, false, "", "", "LOAD A REFERENCE TRACK" },
        { true, 0.456f, false, "", "", "MEASURING 46%" },
        { true, 1.3f, false, "", "Old Ref", "MEASURING 130%" }, // rounded, not limited
        { true, 0.2f, true, "Cannot read it", "", "MEASURING 20%" },
        { false, 0.0f, true, "Cannot read it", "", "CANNOT READ IT" },
        { false, 0.0f, true, "Cannot read it", "Old Ref", "CANNOT READ IT" },
        { false, 0.0f, true, "", "Old Ref", "REF  OLD REF" }, // a failure without a text
        { false, 0.0f, true, "", "", "LOAD A REFERENCE TRACK" },
        { false, 0.0f, false, "", "My Record.wav", "REF  MY RECORD.WAV" },
    };

    for (const auto& c : cases)
    {
        bar.measuring = c.measuring;
        bar.progress = c.progress;
        bar.failed = c.failed;
        bar.loaderText = c.loaderText;
        bar.referenceName = c.name;
        EXPECT_EQ (bar.getDisplayText(), juce::String (c.expected));
    }
}

// The action follows from where the button is released: mouseUp alone is enough, and a release
// outside the bar does nothing. The close area exists only with a reference, and the strip to its
// right, such as x 258.5, belongs to the menu again.
TEST_F (ReferenceBarTest, ClicksCallTheRightAction)
{
    enum Action
    {
        none,
        load,
        menu,
        remove
    };

    struct Case
    {
        bool measuring;
        const char* name;
        float x, y;
        Action expected;
    };

    // Close area: 234 <= x < 258.
    const Case cases[] {
        { false, "", 100.0f, 10.0f, load },
        { false, "", 240.0f, 10.0f, load }, // no close area without a reference
        { false, "Ref", 100.0f, 10.0f, menu },
        { false, "Ref", 233.9f, 10.0f, menu },
        { false, "Ref", 234.0f, 10.0f, remove },
        { false, "Ref", 257.9f, 25.9f, remove },
        { false, "Ref", 258.5f, 10.0f, menu },
        { true, "Ref", 240.0f, 10.0f, none }, // measuring
        { true, "", 100.0f, 10.0f, none },
        { false, "Ref", 100.0f, 26.0f, none }, // released below the bar
        { false, "", -1.0f, 10.0f, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + " " + c.name + (c.measuring ? " measuring" : ""));
        Action called = none;
        int calls = 0;
        // The callbacks hold references to this row's locals, so they must be replaced before the
        // next click once the row has ended.
        bar.onLoad = [&]
        { called = load; ++calls; };
        bar.onMenu = [&]
        { called = menu; ++calls; };
        bar.onRemove = [&]
        { called = remove; ++calls; };
        bar.measuring = c.measuring;
        bar.referenceName = c.name;

        bar.mouseUp (panelMouse (bar, { c.x, c.y }));
        EXPECT_EQ (called, c.expected);
        // The variable above keeps only the last action, so the count is what catches a click that
        // calls two.
        EXPECT_EQ (calls, c.expected == none ? 0 : 1);
    }

    // Empty callbacks do nothing.
    bar.onLoad = bar.onMenu = bar.onRemove = nullptr;
    bar.measuring = false;
    bar.mouseUp (panelMouse (bar, { 240.0f, 10.0f }));
    bar.referenceName = {};
    bar.mouseUp (panelMouse (bar, { 100.0f, 10.0f }));
}

// 1 is the bar itself, 2 the close area and -1 no hover. The same point, x 240, changes from 1 to
// 2 once there is a reference.
TEST_F (ReferenceBarTest, HoverMarksTheCloseAreaOnlyWithAReference)
{
    bar.mouseMove (panelMouse (bar, { 240.0f, 10.0f }));
    EXPECT_EQ (PanelAccess::hovered (bar), 1);

    bar.referenceName = "Ref";
    bar.mouseMove (panelMouse (bar, { 240.0f, 10.0f }));
    EXPECT_EQ (PanelAccess::hovered (bar), 2);
    bar.mouseMove (panelMouse (bar, { 100.0f, 10.0f }));
    EXPECT_EQ (PanelAccess::hovered (bar), 1);
    bar.mouseExit (panelMouse (bar, { 400.0f, 10.0f }));
    EXPECT_EQ (PanelAccess::hovered (bar), -1);
    EXPECT_EQ (bar.getTitle(), "Reference");
}

struct BarState
{
    const char* name;
    bool measuring;
    float progress;
    bool failed;
    const char* loaderText;
    const char* reference;
    bool applies;
};

// Writes every field of the state, so nothing is carried over from the state rendered before.
void apply (vorloui::ReferenceBar& bar, const BarState& s)
{
    bar.measuring = s.measuring;
    bar.progress = s.progress;
    bar.failed = s.failed;
    bar.loaderText = s.loaderText;
    bar.referenceName = s.reference;
    bar.applies = s.applies;
}

// Green pixels of the progress line (y 22 to 23.5) from x 34 on.
int progressLineEnd (const juce::Image& image)
{
    // Stays -1 when no pixel is bright enough, which means no progress line; otherwise the last
    // bright x wins.
    int end = -1;

    for (int x = 34; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, 22).getGreen() > 60)
            end = x;

    return end;
}

// x 246 is also the middle of the clickable close area, 234 to 258, so the mark is looked for
// where a click would remove the reference.
bool hasCloseMark (const juce::Image& image)
{
    // The cross's middle, (W - 14, H / 2).
    return image.getPixelAt (246, 13).getGreen() > 60;
}

TEST_F (ReferenceBarTest, RendersInEachState)
{
    const BarState states[] {
        { "load", false, 0.0f, false, "", "", true },
        { "measuring", true, 0.5f, false, "", "", true },
        { "measuring_over", true, 1.5f, false, "", "Old", true },
        { "failed", false, 0.0f, true, "Cannot read it", "", true },
        { "loaded", false, 0.0f, false, "", "My Record", true },
        { "loaded_not_applying", false, 0.0f, false, "", "My Record", false },
    };

    // P = W - 34 - 8 = 218 while measuring without a reference, W - 34 - 26 = 200 with one.
    for (const auto& s : states)
    {
        SCOPED_TRACE (s.name);
        apply (bar, s);
        const auto image = renderOver (bar, background);
        vk05uitest::writePng (image, juce::String ("panel_reference_bar_") + s.name);

        const auto measuringLine = progressLineEnd (image);

        // The line starts at x 34 and is progress times P long: 0.5 x 218 = 109. At 1.5 the length
        // stops at 200 and the line ends at 234, although the text for such a progress is not
        // limited.
        if (juce::String (s.name) == "measuring")
            EXPECT_NEAR (measuringLine, 34 + 109, 1);
        else if (juce::String (s.name) == "measuring_over")
            EXPECT_NEAR (measuringLine, 34 + 200, 1); // limited to the text width
        else
            EXPECT_EQ (measuringLine, -1);

        // Measuring hides the close mark even with a reference, matching the clicks, which do
        // nothing then.
        EXPECT_EQ (hasCloseMark (image), ! s.measuring && juce::String (s.reference).isNotEmpty());
    }
}

TEST_F (ReferenceBarTest, NotApplyingDimsOnlyIconAndText)
{
    bar.referenceName = "My Record";
    const auto full = renderOver (bar, background);
    bar.applies = false;
    const auto dimmed = renderOver (bar, background);

    // The screen stays at full strength; the arrow head (16, g + 3) fades.
    EXPECT_EQ (full.getPixelAt (120, 1), dimmed.getPixelAt (120, 1));
    EXPECT_EQ (full.getPixelAt (246, 13), dimmed.getPixelAt (246, 13)); // the close mark too
    // The margin of 40 asks for a clear fade, not a rounding difference.
    EXPECT_GT (full.getPixelAt (16, 8).getGreen(), dimmed.getPixelAt (16, 8).getGreen() + 40);
    EXPECT_GT (vk05uitest::countPixelsNear (full, palette::ledGreen, 40), vk05uitest::countPixelsNear (dimmed, palette::ledGreen, 40));
}
} // namespace

//==============================================================================
TEST_F (ReferenceBarTest, CutTextsAndFailuresAreReadWholeInTheTooltip)
{
    bar.setBounds (0, 0, 268, 36); // the bar's size on the canvas
    bar.setTooltip ("Load one.");

    // The longest failure the loader writes does not fit the bar: its tooltip
    // holds it whole, and says the close mark removes the reference still loaded.
    const juce::String longest ("The Vorlo EQ couldn't read this file. If it came from a streaming service it's copy-protected: use a bought download or a CD rip.");
    bar.failed = true;
    bar.loaderText = longest;
    bar.referenceName = "Old Ref";
    EXPECT_FALSE (bar.displayTextFits());
    // startsWith is case-sensitive, so this also shows that the tooltip keeps the original
    // spelling while the bar shows capitals.
    EXPECT_TRUE (bar.getTooltip().startsWith (longest)) << bar.getTooltip();
    EXPECT_TRUE (bar.getTooltip().contains ("Old Ref")) << bar.getTooltip();

    // The close area moves with the right edge: x 255 is 13 px from it, like x 247 on the 260 px
    // bar.
    bar.mouseMove (panelMouse (bar, { 255.0f, 18.0f })); // over the close mark
    // Over the close mark the removal text takes the place of the failure.
    EXPECT_EQ (bar.getTooltip(), "Remove the reference Old Ref.");
    // The hover stays until the next mouse event, so the mouse has to leave the mark before other
    // tooltips are read.
    bar.mouseMove (panelMouse (bar, { 100.0f, 18.0f }));

    // A shorter failure wraps onto the bar's two lines.
    bar.loaderText = "The Vorlo EQ couldn't read this file. Try exporting it again.";
    EXPECT_TRUE (bar.displayTextFits());
    // Wraps with the bar's own text, font and box width, so the line count is the one its drawing
    // area gives.
    const auto wrapped = quorvelui::wrapText (bar.getDisplayText(), vorloui::ReferenceBar::textFont(), bar.displayTextBox().getWidth(), 2, 0.8f);
    EXPECT_EQ (wrapped.lines.size(), 2);

    // Without a failure: the usual tooltip, or the whole name when it is cut.
    bar.failed = false;
    EXPECT_EQ (bar.getTooltip(), "Load one.");
    // Six repeats of 24 characters give a name of 144, far too long for the bar.
    bar.referenceName = juce::String::repeatedString ("A very long record name ", 6);
    EXPECT_FALSE (bar.displayTextFits());
    EXPECT_TRUE (bar.getTooltip().contains (bar.referenceName)) << bar.getTooltip();
    bar.referenceName = {};
    EXPECT_TRUE (bar.displayTextFits());
    EXPECT_EQ (bar.getTooltip(), "Load one.");

    // The wrapped failure is drawn on both lines of the screen.
    bar.failed = true;
    bar.loaderText = "The Vorlo EQ couldn't read this file. Try exporting it again.";
    // Scale 2 makes the image 536 x 72: the text starts at x 68 and the halves meet at y 36. One
    // line centred in the bar would put its green around that border, so each half must reach a
    // fair count by itself.
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (vk05uitest::writePng (image, "panel_reference_bar_wrapped_failure"));
    int upper = 0, lower = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 34 * 2; x < image.getWidth(); ++x)
            if (isGreen (image.getPixelAt (x, y)))
                ++(y < image.getHeight() / 2 ? upper : lower);

    EXPECT_GT (upper, 100);
    EXPECT_GT (lower, 100);
}
