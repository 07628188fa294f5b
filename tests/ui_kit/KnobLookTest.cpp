/*
 * Checks the console-style knob in three steps: the settings and properties that styleConsoleKnob
 * puts on a slider, the geometry worked out from them, and the rendered picture. The mark string
 * and tick count travel as slider properties, while splitMarks, knobTicks and knobLabels turn such
 * values into labels, ticks and boxes. Those functions take plain values, so they are tested
 * without a slider. The last test draws real knobs and writes them out as PNG files.
 */
#include <gtest/gtest.h>

#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/KnobLook.h"
#include "ui_kit/Palette.h"

namespace
{
// In radians, clockwise from twelve: 210 and 510 degrees. The end lies beyond a full turn so that
// it stays larger than the start, giving a sweep of 300 degrees; as a direction it equals 150
// degrees.
constexpr float start = 3.6651914f, end = 8.9011792f;

TEST (KnobLookTest, StyleConsoleKnobSetsTheSlider)
{
    juce::Component parent;
    juce::Slider slider;
    vorloui::styleConsoleKnob (slider, &parent, juce::Colour (0xffd0605a), "-||+", 9, 7.5f);

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    const auto rotary = slider.getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, start);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, end);
    EXPECT_NEAR (juce::radiansToDegrees (rotary.endAngleRadians - rotary.startAngleRadians), 300.0f, 1.0e-3f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_FALSE (slider.getVelocityBasedMode());
    EXPECT_EQ (slider.getMouseDragSensitivity(), 220);

    const auto& properties = slider.getProperties();
    // An opaque ARGB value has its top bit set and does not fit a positive int. Reading it as 64
    // bits and keeping the low 32 gives the right colour whether it was stored signed or unsigned.
    EXPECT_EQ (juce::Colour ((juce::uint32) static_cast<juce::int64> (properties["cap"])), juce::Colour (0xffd0605a));
    EXPECT_EQ (properties["marks"].toString(), "-||+");
    EXPECT_EQ (static_cast<int> (properties["ticks"]), 9);
    EXPECT_FLOAT_EQ (static_cast<float> (properties["markSize"]), 7.5f);
}

TEST (KnobLookTest, SplitMarksKeepsEmptyLabels)
{
    struct Case
    {
        const char* marks;
        std::vector<const char*> labels;
    };

    // Each bar separates two labels, so n bars give n + 1 labels, and a trailing bar adds an empty
    // one. The empty string is the exception and gives none.
    const Case cases[] {
        { "", {} },
        { "0", { "0" } },
        { "-||+", { "-", "", "+" } },
        { "|", { "", "" } },
        { "20|200|2k|", { "20", "200", "2k", "" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.marks);
        const auto labels = vorloui::splitMarks (c.marks);
        ASSERT_EQ (labels.size(), (int) c.labels.size());

        for (int i = 0; i < labels.size(); ++i)
            EXPECT_EQ (labels[i], juce::String (c.labels[(size_t) i]));
    }
}

TEST (KnobLookTest, TicksAndTheirMajorMarks)
{
    struct Case
    {
        int ticks;
        size_t count;
        std::vector<size_t> majors;
    };

    // The number counts intervals, so 10 gives 11 ticks. Both ends are major, and so is the middle
    // when a tick falls there: index 5 of 10 intervals, but none for 9. Zero leaves a single tick
    // and a negative number none.
    const Case cases[] {
        { 10, 11, { 0, 5, 10 } },
        { 9, 10, { 0, 9 } },
        { 4, 5, { 0, 2, 4 } },
        { 1, 2, { 0, 1 } },
        { 0, 1, { 0 } },
        { -1, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ticks);
        const auto ticks = vorloui::knobTicks (c.ticks, start, end);
        ASSERT_EQ (ticks.size(), c.count);

        std::vector<size_t> majors;
        for (size_t i = 0; i < ticks.size(); ++i)
            if (ticks[i].major)
                majors.push_back (i);
        EXPECT_EQ (majors, c.majors);

        // A lone tick has no second end to compare, so the angles are checked from two ticks
        // upwards.
        if (c.count > 1)
        {
            EXPECT_FLOAT_EQ (ticks.front().angle, start);
            EXPECT_FLOAT_EQ (ticks.back().angle, end);
        }
    }

    // Ten intervals of 30 degrees.
    const auto ten = vorloui::knobTicks (10, start, end);
    EXPECT_NEAR (juce::radiansToDegrees (ten[1].angle - ten[0].angle), 30.0f, 1.0e-3f);
}

TEST (KnobLookTest, ScaleLabelsSitAroundTheArc)
{
    const juce::Point<float> centre (50.0f, 50.0f);
    const auto r = 20.0f;

    EXPECT_TRUE (vorloui::knobLabels ("", centre, r, start, end).empty());
    // One label cannot be spread between a start and an end, so fewer than two give nothing.
    EXPECT_TRUE (vorloui::knobLabels ("5", centre, r, start, end).empty());

    // "-||+": the start and the end, nothing at the middle.
    const auto labels = vorloui::knobLabels ("-||+", centre, r, start, end);
    // The empty middle label draws nothing but still takes up its place; otherwise "+" would not
    // land on the end angle.
    ASSERT_EQ (labels.size(), 2u);
    EXPECT_EQ (labels[0].text, "-");
    EXPECT_EQ (labels[1].text, "+");

    // At 210 degrees (lower left, |sin| = 0.5) the label is not pushed: distance r + 9.
    const auto distance = r + 9.0f;
    // With sin 210 = -0.5 and a distance of 29, the centre is at x = 50 - 14.5 = 35.5, and y is
    // about 75.1, below the knob's centre.
    EXPECT_NEAR (labels[0].box.getCentreX(), centre.x + std::sin (start) * distance, 1.0e-4f);
    EXPECT_NEAR (labels[0].box.getCentreY(), centre.y - std::cos (start) * distance, 1.0e-4f);
    EXPECT_FLOAT_EQ (labels[0].box.getWidth(), 40.0f);
    EXPECT_FLOAT_EQ (labels[0].box.getHeight(), 11.0f);
    // The end angle mirrors the start about the vertical axis, so its sine has the opposite sign:
    // x = 64.5.
    EXPECT_NEAR (labels[1].box.getCentreX(), centre.x - std::sin (start) * distance, 1.0e-4f);

    // Five labels: the second sits at 285 degrees, at the side, pushed out by 1.8 per character.
    const auto five = vorloui::knobLabels ("20|200|2k|8k|20k", centre, r, start, end);
    ASSERT_EQ (five.size(), 5u);
    const auto side = start + (end - start) / 4.0f;
    // The 3 is the length of "200", so the distance is 20 + 9 + 5.4 = 34.4. Wide text at the side
    // would otherwise run into the ticks.
    const auto pushed = r + 9.0f + 1.8f * 3.0f;
    EXPECT_NEAR (five[1].box.getCentreX(), centre.x + std::sin (side) * pushed, 1.0e-4f);
    EXPECT_NEAR (five[1].box.getCentreY(), centre.y - std::cos (side) * pushed, 1.0e-4f);
    // The top one (at 360 degrees) is not pushed.
    EXPECT_NEAR (five[2].box.getCentreY(), centre.y - distance, 1.0e-4f);
}

TEST (KnobLookTest, ConstructedAsTheLook)
{
    quorvelui::Look look;
    vorloui::KnobLook knobLook;

    for (int id : { (int) juce::ResizableWindow::backgroundColourId, (int) juce::PopupMenu::highlightedTextColourId, (int) juce::Slider::textBoxOutlineColourId, (int) juce::TooltipWindow::backgroundColourId })
        EXPECT_EQ (knobLook.findColour (id), look.findColour (id));
}

// Builds a knob, takes a picture of it and lets everything go again. The look is declared before
// the slider, so it is destroyed after it.
juce::Image renderConsoleKnob (double value, bool bipolarMarks, float scale)
{
    vorloui::KnobLook look;
    juce::Component parent;
    juce::Slider knob;
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    knob.setValue (value, juce::dontSendNotification);
    vorloui::styleConsoleKnob (knob, &parent, quorvelui::palette::knobCap, bipolarMarks ? "-||+" : "20|50|200|1k|5k|20k", bipolarMarks ? 10 : 9, 8.0f);
    knob.setBounds (0, 0, 110, 96);

    auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, scale);
    // A look must not be destroyed while a component still refers to it, so it is detached first.
    knob.setLookAndFeel (nullptr);
    return image;
}

TEST (KnobLookTest, ConsoleKnobRenders)
{
    // Held for the whole test so that the fonts are not released and made again between renders.
    const juce::SharedResourcePointer<quorvelui::Fonts> fonts;
    const juce::Colour canvas (0xff4c6266); // the console's panel

    for (auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = renderConsoleKnob (0.3, false, scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (110 * scale));

        // The cream body and the blue cap are both on the knob.
        EXPECT_GT (vk05uitest::countPixelsNear (image, juce::Colour (0xffd8d8d5), 30), (int) (100 * scale * scale));
        EXPECT_GT (vk05uitest::countPixelsNear (image, quorvelui::palette::knobCap, 30), (int) (100 * scale * scale));

        const auto suffix = scale > 1.0f ? "_2x" : "_1x";
        EXPECT_TRUE (vk05uitest::writePng (image, juce::String ("console_knob") + suffix, canvas));
        EXPECT_TRUE (vk05uitest::writePng (renderConsoleKnob (0.5, true, scale), juce::String ("console_knob_bipolar") + suffix, canvas));
    }
}
} // namespace
