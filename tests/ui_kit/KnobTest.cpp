#include <gtest/gtest.h>

#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/Knob.h"
#include "ui_kit/Look.h"
#include "ui_kit/Palette.h"

namespace
{
TEST (KnobTest, ConstructorSettings)
{
    for (auto bipolar : { false, true })
    {
        SCOPED_TRACE (bipolar);
        quorvelui::Knob knob (bipolar, "Gain of the selected band.");

        EXPECT_EQ (knob.bipolar, bipolar);
        EXPECT_EQ (static_cast<bool> (knob.getProperties()["bipolar"]), bipolar);
        EXPECT_EQ (knob.getTooltip(), "Gain of the selected band.");
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);

        const auto rotary = knob.getRotaryParameters();
        // 225 and 495 degrees clockwise from twelve, a sweep of 270 degrees that leaves the gap at
        // the bottom.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.25f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.75f);
        EXPECT_TRUE (rotary.stopAtEnd);

        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_FALSE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.getTextBoxWidth(), 86);
        EXPECT_EQ (knob.getTextBoxHeight(), 24);
        EXPECT_EQ (knob.getMouseDragSensitivity(), 220);

        // Velocity mode is off by default, but the user can swap to it with a modifier key while
        // dragging, so its parameters still matter.
        EXPECT_FALSE (knob.getVelocityBasedMode());
        EXPECT_DOUBLE_EQ (knob.getVelocitySensitivity(), 0.6);
        EXPECT_EQ (knob.getVelocityThreshold(), 1);
        EXPECT_DOUBLE_EQ (knob.getVelocityOffset(), 0.08);
        EXPECT_TRUE (knob.getVelocityModeIsSwappable());
    }
}

// A bipolar knob runs from -12 to 12 and a unipolar one from 0 to 12, so value 0 is the middle of
// one and the start of the other.
juce::Image renderKnob (bool bipolar, double value, bool enabled, float scale, juce::Colour accent = {})
{
    quorvelui::Look look;
    quorvelui::Knob knob (bipolar, {});
    knob.setLookAndFeel (&look);
    knob.setRange (bipolar ? -12.0 : 0.0, 12.0);
    knob.setNumDecimalPlacesToDisplay (1);
    knob.setTextValueSuffix (" dB");
    knob.setValue (value, juce::dontSendNotification);
    knob.setEnabled (enabled);

    // The default argument is a transparent colour and means that no accent is set, leaving the
    // property absent so that the look uses its own.
    if (! accent.isTransparent())
        knob.getProperties().set ("accent", (int) accent.getARGB());

    knob.setBounds (0, 0, 96, 110);
    auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, scale);
    // Detached before the locals are destroyed, as a component must not outlive its look.
    knob.setLookAndFeel (nullptr);
    return image;
}

int accentPixels (const juce::Image& image, juce::Colour accent = quorvelui::palette::accent)
{
    // The core of the value arc is the accent brightened a little.
    return vk05uitest::countPixelsNear (image, accent.brighter (0.2f), 45);
}

TEST (KnobTest, ValueArcStartsAtTheStartOrTheMiddle)
{
    const juce::SharedResourcePointer<quorvelui::Fonts> fonts;

    struct Case
    {
        bool bipolar;
        double value;
        bool arc;
    };

    // The arc runs from the resting point to the value: the start for a unipolar knob, the centre
    // for a bipolar one. At rest its length is zero, so not one accent pixel may appear, while -9
    // must draw an arc to the other side.
    const Case cases[] {
        { false, 0.0, false }, // unipolar at its minimum
        { false, 6.0, true },
        { true, 0.0, false }, // bipolar at its centre
        { true, 6.0, true },
        { true, -9.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bipolar " << c.bipolar << " value " << c.value);
        const auto pixels = accentPixels (renderKnob (c.bipolar, c.value, true, 1.0f));

        if (c.arc)
            EXPECT_GT (pixels, 20);
        else
            EXPECT_EQ (pixels, 0);
    }
}

TEST (KnobTest, TheAccentPropertyColoursTheArc)
{
    const juce::SharedResourcePointer<quorvelui::Fonts> fonts;
    const juce::Colour blue (0xff3a86c8);

    const auto image = renderKnob (false, 9.0, true, 1.0f, blue);
    EXPECT_GT (accentPixels (image, blue), 20);
    // The default accent must vanish completely, which shows that the property replaces it and is
    // not painted over it.
    EXPECT_EQ (accentPixels (image), 0);
}

TEST (KnobTest, ADisabledKnobIsDrawnFaintly)
{
    const juce::SharedResourcePointer<quorvelui::Fonts> fonts;

    const auto enabled = renderKnob (false, 9.0, true, 1.0f);
    const auto disabled = renderKnob (false, 9.0, false, 1.0f);

    // At 40 % the arc is nowhere near opaque.
    EXPECT_GT (accentPixels (enabled), 20);
    // Reduced alpha also takes the pixels out of the colour tolerance, so none are counted
    // although the arc is still there.
    EXPECT_EQ (accentPixels (disabled), 0);

    int maxAlpha = 0;
    // Looks for the faded arc by its orange hue. The upper 40 rows stay clear of the text box,
    // which takes up the lowest 24 of the 110.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < disabled.getWidth(); ++x)
            if (disabled.getPixelAt (x, y).getHue() > 0.04f && disabled.getPixelAt (x, y).getHue() < 0.1f)
                maxAlpha = juce::jmax (maxAlpha, (int) disabled.getPixelAt (x, y).getAlpha());
    EXPECT_GT (maxAlpha, 0);
    // 40 % of 255 is 102, so 128 leaves room for overlapping strokes but not for a knob drawn at
    // full strength.
    EXPECT_LT (maxAlpha, 128);
}

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float degrees)
{
    const auto t = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (t), centre.y - radius * std::cos (t) };
}

TEST (KnobTest, ModernKnobRenders)
{
    const juce::SharedResourcePointer<quorvelui::Fonts> fonts;
    namespace palette = quorvelui::palette;
    using vk05uitest::hasPixelNear;

    // A 96 x 110 knob over its 24 px text box: the dial is drawn in 96 x 86,
    // diameter 80 about (48, 43), arc radius 38, body radius 38 - 0.17 x 40.
    const juce::Point<float> centre (48.0f, 43.0f);
    const auto arcCore = palette::accent.brighter (0.2f);
    constexpr float arcRadius = 38.0f, bodyRadius = 38.0f - 6.8f;

    for (auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto suffix = juce::String (scale > 1.0f ? "_2x" : "_1x");

        // 7.8 of 0 to 12: the value angle is 225 + 0.65 x 270 = 400.5 degrees.
        const auto unipolar = renderKnob (false, 7.8, true, scale);
        EXPECT_EQ (unipolar.getWidth(), juce::roundToInt (96 * scale));
        EXPECT_TRUE (hasPixelNear (unipolar, onCircle (centre, arcRadius, 270.0f), scale, arcCore));                 // on the arc
        EXPECT_FALSE (hasPixelNear (unipolar, onCircle (centre, arcRadius, 90.0f), scale, arcCore));                 // past the value
        EXPECT_TRUE (hasPixelNear (unipolar, onCircle (centre, 0.75f * bodyRadius, 40.5f), scale, palette::text));   // the pointer
        EXPECT_FALSE (hasPixelNear (unipolar, onCircle (centre, 0.75f * bodyRadius, 220.5f), scale, palette::text)); // the body's far side
        EXPECT_LT (vk05uitest::pixelAt (unipolar, centre, scale).getBrightness(), 0.2f);
        EXPECT_TRUE (vk05uitest::writePng (unipolar, "modern_knob" + suffix));

        // -4.5 of -12 to 12: the arc runs from the top back to 309.4 degrees.
        const auto bipolar = renderKnob (true, -4.5, true, scale);
        EXPECT_TRUE (hasPixelNear (bipolar, onCircle (centre, arcRadius, 330.0f), scale, arcCore));
        EXPECT_FALSE (hasPixelNear (bipolar, onCircle (centre, arcRadius, 30.0f), scale, arcCore));
        EXPECT_FALSE (hasPixelNear (bipolar, onCircle (centre, arcRadius, 270.0f), scale, arcCore));
        EXPECT_TRUE (vk05uitest::writePng (bipolar, "modern_knob_bipolar" + suffix));
    }
}
} // namespace
