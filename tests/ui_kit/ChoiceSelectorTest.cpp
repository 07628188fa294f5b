/*
 * Checks that a segmented selector and a choice parameter stay in step both ways: a press writes
 * the parameter, and a parameter change or an undo moves the selection. The fixture supplies a
 * whole processor, so the tests use its real parameter and undo history, fed with made-up mouse
 * events and with messages pumped where undo is involved. The drawing tests render into images and
 * read pixels back, or call the free drawing function with callbacks. Expected positions come from
 * equal slices of the width, less the gaps when drawing.
 */
#include <gtest/gtest.h>

#include "processor/Vk05AudioProcessor.h"
#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/ChoiceSelector.h"
#include "ui_kit/Look.h"
#include "ui_kit/Palette.h"

namespace
{
using vk05uitest::mouseEventAt;

/** Counts what a parameter hears: gestures and value changes. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers for exactly the lifetime of this object, so the parameter must outlive the
    // counter.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional yields one of the two counters itself, not a copy, so a single increment
    // serves both ends of a gesture.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

// GoogleTest makes a new fixture for each test, so no selection or undo step carries over from one
// test to the next.
class ChoiceSelectorTest : public ::testing::Test
{
protected:
    // The lookup gives null for an unknown ID, so this ID has to match one the processor
    // registers.
    juce::RangedAudioParameter& voicing() { return *processor.parameters.getParameter ("voicing"); }

    // Selectors are locals of the test bodies and so are destroyed before this member, which owns
    // the parameter they refer to.
    Vk05AudioProcessor processor;
};

TEST_F (ChoiceSelectorTest, APressPicksTheSegmentUnderIt)
{
    quorvelui::ChoiceSelector selector (voicing(), { "CLEAN", "MUSICAL" }, "Voicing");
    selector.setSize (200, 30);

    struct Case
    {
        float x;
        int segment;
    };

    // Two segments in 200 px are 100 px each: 99.9 still belongs to 0 and 100.0 starts 1.
    // Positions outside are limited to the nearest end. The last case goes from 1 back to 0, so a
    // press must work in both directions.
    const Case cases[] { { 0.0f, 0 }, { 99.9f, 0 }, { 100.0f, 1 }, { 199.9f, 1 }, { -5.0f, 0 }, { 250.0f, 1 }, { 50.0f, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        selector.mouseDown (mouseEventAt (selector, { c.x, 15.0f }));
        EXPECT_EQ (selector.current, c.segment);
        // The parameter holds a normalised value; converting it back to an index and rounding
        // keeps float error out of the comparison.
        EXPECT_EQ (juce::roundToInt (voicing().convertFrom0to1 (voicing().getValue())), c.segment);
    }
}

TEST_F (ChoiceSelectorTest, SegmentsAreEqualSlicesOfTheWidth)
{
    quorvelui::ChoiceSelector selector (voicing(), { "A", "B", "C" }, {});
    selector.setSize (300, 20);

    // 300 px over three segments is 100 px each, with a boundary belonging to the segment on its
    // right. 1000 would be slice 10 and is limited to 2; -1 is limited to 0.
    const std::pair<float, int> cases[] { { 0.0f, 0 }, { 99.99f, 0 }, { 100.0f, 1 }, { 199.0f, 1 }, { 200.0f, 2 }, { 299.0f, 2 }, { 1000.0f, 2 }, { -1.0f, 0 } };

    for (const auto& [x, segment] : cases)
        EXPECT_EQ (selector.segmentAt (x), segment) << x;
}

TEST_F (ChoiceSelectorTest, APressIsOneGestureAndOneUndoStep)
{
    quorvelui::ChoiceSelector selector (voicing(), { "CLEAN", "MUSICAL" }, "Voicing");
    selector.setSize (200, 30);
    // Handles anything still pending from construction, so the history is known to be empty and
    // the step found later comes from the press.
    vk05test::pumpMessages (20);
    ASSERT_FALSE (processor.getUndo().canUndo());

    {
        // The block ends the counter before the undo below, whose own change would otherwise be
        // counted as well.
        GestureCounter counter (voicing());
        selector.mouseDown (mouseEventAt (selector, { 150.0f, 10.0f }));
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
        EXPECT_EQ (counter.changes, 1);
    }

    vk05test::pumpMessages (50);
    EXPECT_EQ (selector.current, 1);
    ASSERT_TRUE (processor.getUndo().canUndo());

    ASSERT_TRUE (processor.getUndo().undo());
    vk05test::pumpMessages (20);
    EXPECT_EQ (juce::roundToInt (voicing().convertFrom0to1 (voicing().getValue())), 0);
    EXPECT_EQ (selector.current, 0);
    // One undo emptied the history, so the press left a single step and not one per notification.
    EXPECT_FALSE (processor.getUndo().canUndo());
}

TEST_F (ChoiceSelectorTest, FollowsTheParameterAndTracksTheHover)
{
    // Set before the selector exists: no change follows its construction, so it can only show 1 by
    // reading the parameter itself.
    voicing().setValueNotifyingHost (voicing().convertTo0to1 (1.0f));
    quorvelui::ChoiceSelector selector (voicing(), { "CLEAN", "MUSICAL" }, "The filters' voicing.");
    selector.setSize (200, 30);

    EXPECT_EQ (selector.current, 1); // the initial update
    EXPECT_EQ (selector.getTooltip(), "The filters' voicing.");
    EXPECT_EQ (selector.getTitle(), voicing().getName (32));
    EXPECT_EQ (selector.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    voicing().setValueNotifyingHost (voicing().convertTo0to1 (0.0f));
    // No messages are pumped in between, so a change made on this thread has to reach the selector
    // before the setter returns.
    EXPECT_EQ (selector.current, 0);

    // -1 stands for no hover. A move to x = -3 is limited to segment 0 as a press would be; it
    // takes mouseExit to clear the hover.
    EXPECT_EQ (selector.hovered, -1);
    selector.mouseMove (mouseEventAt (selector, { 120.0f, 5.0f }));
    EXPECT_EQ (selector.hovered, 1);
    selector.mouseMove (mouseEventAt (selector, { -3.0f, 5.0f }));
    EXPECT_EQ (selector.hovered, 0);
    selector.mouseExit (mouseEventAt (selector, { -3.0f, 5.0f }));
    EXPECT_EQ (selector.hovered, -1);
}

TEST_F (ChoiceSelectorTest, SelectorRenders)
{
    const juce::SharedResourcePointer<quorvelui::Fonts> fonts;
    quorvelui::Look look;
    using vk05uitest::hasPixelNear;
    using vk05uitest::pixelAt;

    struct Case
    {
        const char* name;
        int height;
        bool dimmed;
        int hovered;
        float gapX; // the middle of the gap between the two segments
    };

    // Two segments in 200 px: 5 px apart when taller than 24 px (97.5 wide), else 3 px (98.5 wide).
    const Case cases[] {
        { "selector_tall", 34, false, 0, 100.0f },
        { "selector_short", 22, false, -1, 100.0f },
        { "selector_dimmed", 34, true, -1, 100.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        quorvelui::ChoiceSelector selector (voicing(), { "CLEAN", "MUSICAL" }, {});
        selector.setLookAndFeel (&look);
        selector.setSize (200, c.height);
        // The state is written directly, without mouse or parameter events, so each image depends
        // only on its case.
        selector.dimmed = c.dimmed;
        selector.hovered = c.hovered;
        selector.current = 1;

        const auto middle = (float) c.height / 2.0f;
        const bool tall = c.height > 24;

        for (auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (scale);
            const auto image = selector.createComponentSnapshot (selector.getLocalBounds(), true, scale);
            EXPECT_EQ (image.getHeight(), juce::roundToInt ((float) c.height * scale));

            // Faces, left of each label: opaque, or at 45 % when dimmed; the gap shows only shadow.
            const auto unselected = pixelAt (image, { 4.0f, middle }, scale);
            // Segment 1 starts at 102.5 in the tall layout and 101.5 in the short one, so x = 106
            // lies just inside its left edge in both.
            const auto selected = pixelAt (image, { 106.0f, middle }, scale);
            EXPECT_EQ (selected.getAlpha(), c.dimmed ? unselected.getAlpha() : 255);
            // Compares two booleans, so it also fails if a selector that isn't dimmed turns
            // translucent. 45 % of 255 is about 115, well below 180.
            EXPECT_EQ (c.dimmed, selected.getAlpha() < 180) << (int) selected.getAlpha();
            EXPECT_LT (pixelAt (image, { c.gapX, middle }, scale).getAlpha(), 180);

            if (! c.dimmed)
            {
                // Selected 0x5a3b22 to 0x3e2a1b; hovered 0x3d3e39 to 0x2d2e2a; at rest 0x363733 to 0x282926.
                const juce::Colour selectedMid (0xff4c321e), hoveredMid (0xff353631), restMid (0xff2f302c);
                // Half-way down, the gradient is midway between its end colours: for the selected
                // red, (0x5a + 0x3e) / 2 = 0x4c.
                EXPECT_TRUE (hasPixelNear (image, { 106.0f, middle }, scale, selectedMid, 14));
                EXPECT_TRUE (hasPixelNear (image, { 4.0f, middle }, scale, c.hovered == 0 ? hoveredMid : restMid, 10));
            }

            // The underline, 0.4 of the segment wide, 5 px above the bottom of the selected one only.
            const auto underlineY = (float) c.height - 4.0f;
            // The tall segment 1 spans 102.5 to 200, so its centre is 102.5 + 97.5 / 2 = 151.25;
            // the centre of segment 0 is 48.75.
            EXPECT_EQ (hasPixelNear (image, { 151.25f, underlineY }, scale, quorvelui::palette::accent, 30), tall && ! c.dimmed);
            EXPECT_FALSE (hasPixelNear (image, { 48.75f, underlineY }, scale, quorvelui::palette::accent, 30));

            EXPECT_TRUE (vk05uitest::writePng (image, juce::String (c.name) + (scale > 1.0f ? "_2x" : "_1x")));
        }

        selector.setLookAndFeel (nullptr);
    }
}

// Draws two segments with empty labels, the second selected, and counts accent pixels in the
// bottom 6 px of the right half. With no text drawn, no glyph can add to the count.
int underlinePixels (int height)
{
    juce::Image image (juce::Image::ARGB, 200, height, true);
    {
        juce::Graphics g (image);
        quorvelui::drawSegments (
            g,
            image.getBounds().toFloat(),
            { "", "" },
            [] (int i)
            { return i == 1; },
            -1,
            false,
            13.0f,
            {},
            0.0f);
    }

    // The underline is the only full-accent mark low in the selected segment.
    return vk05uitest::countPixelsNear (image.getClippedImage ({ 100, height - 6, 100, 6 }), quorvelui::palette::accent, 20);
}

TEST_F (ChoiceSelectorTest, OnlyTallSelectorsUnderlineTheSelection)
{
    const juce::SharedResourcePointer<quorvelui::Fonts> fonts;

    EXPECT_GT (underlinePixels (34), 20);
    // 25 and 24 pin the limit: the underline needs a height above 24 px, and exactly 24 has none.
    EXPECT_GT (underlinePixels (25), 20);
    EXPECT_EQ (underlinePixels (24), 0);
    EXPECT_EQ (underlinePixels (18), 0);
}

TEST_F (ChoiceSelectorTest, DecorateIsCalledForEverySegment)
{
    std::vector<std::pair<int, bool>> calls;
    std::vector<juce::Rectangle<float>> areas;

    juce::Image image (juce::Image::ARGB, 300, 30, true);
    juce::Graphics g (image);
    quorvelui::drawSegments (
        g,
        { 0.0f, 0.0f, 300.0f, 30.0f },
        { "a", "b", "c" },
        [] (int i)
        { return i == 2; },
        -1,
        false,
        13.0f,
        [&] (juce::Graphics&, int i, juce::Rectangle<float> area, bool selected)
        {
            calls.emplace_back (i, selected);
            areas.push_back (area);
        },
        0.0f);

    // Stops the test here if segments were skipped, since the indexing below would run past the
    // end.
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0], std::make_pair (0, false));
    EXPECT_EQ (calls[2], std::make_pair (2, true));

    // Gaps of 5 px: segments of (300 - 10) / 3.
    const auto s = 290.0f / 3.0f;
    // Each segment is 290 / 3 = 96.67 px wide, so segment 1 starts at 101.67 and the third ends
    // exactly at 300.
    EXPECT_FLOAT_EQ (areas[1].getX(), s + 5.0f);
    EXPECT_FLOAT_EQ (areas[1].getWidth(), s);
    EXPECT_FLOAT_EQ (areas[2].getRight(), 300.0f);
}
} // namespace
