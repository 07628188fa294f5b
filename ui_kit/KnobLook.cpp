/*
 * Sets up console-style sliders and paints them. styleConsoleKnob stores the cap colour, marks,
 * tick count and label size as slider properties, and drawRotarySlider reads them back at each
 * paint, so both must use the same keys. The tick and label geometry comes from free functions
 * that draw nothing and measure angles in radians, clockwise from the top. Painting goes from the
 * printed scale to body, cap and pointer, later layers covering earlier ones.
 */
#include "ui_kit/KnobLook.h"

#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

namespace vorloui
{
namespace palette = quorvelui::palette;
using quorvelui::pointAt;

KnobLook::KnobLook() = default;
KnobLook::~KnobLook() = default;

// An empty text gives no labels rather than one empty label. Neighbouring or trailing bars give
// empty entries: "0||10" becomes "0", "", "10", which lets knobLabels leave a gap at that
// position.
juce::StringArray splitMarks (const juce::String& marks)
{
    juce::StringArray labels;

    if (marks.isEmpty())
        return labels;

    auto rest = marks;

    for (;;)
    {
        const auto bar = rest.indexOfChar ('|');

        if (bar < 0)
        {
            labels.add (rest);
            return labels;
        }

        labels.add (rest.substring (0, bar));
        rest = rest.substring (bar + 1);
    }
}

std::vector<KnobTick> knobTicks (int ticks, float startAngle, float endAngle)
{
    std::vector<KnobTick> result;

    for (int i = 0; i <= ticks; ++i)
    {
        // A count of 0 would divide by zero; its single tick sits at the start.
        const auto angle = ticks > 0 ? startAngle + (float) i * (endAngle - startAngle) / (float) ticks : startAngle;
        // Doubling i avoids rounding in the middle test. With 10 ticks, 0, 5 and 10 are major;
        // with 9 no tick lies in the middle, so only the ends are.
        result.push_back ({ angle, i == 0 || i == ticks || 2 * i == ticks });
    }

    return result;
}

std::vector<KnobLabel> knobLabels (const juce::String& marks, juce::Point<float> centre, float r, float startAngle, float endAngle)
{
    const auto labels = splitMarks (marks);
    std::vector<KnobLabel> result;

    // One label cannot be spread over an arc, and the division by size - 1 below needs at least
    // two.
    if (labels.size() < 2)
        return result;

    for (int j = 0; j < labels.size(); ++j)
    {
        const auto& text = labels[j];

        if (text.isEmpty())
            continue;

        // The index j counts skipped empty labels too, so the others keep their places: in "0||10"
        // the texts land at both ends and the middle stays blank.
        const auto angle = startAngle + (float) j * (endAngle - startAngle) / (float) (labels.size() - 1);
        // Beyond about 45 degrees from vertical, text would run sideways into the scale, so it
        // moves out by 1.8 px per character: "-12" moves 5.4 px further than the basic 9.
        const auto pushed = std::abs (std::sin (angle)) > 0.7f ? 1.8f * (float) text.length() : 0.0f;
        const auto distance = r + 9.0f + pushed;

        // The 40 x 11 box is centred on the label's point. Screen y grows downwards, hence the
        // minus before the cosine.
        result.push_back ({ text, { centre.x + std::sin (angle) * distance - 20.0f, centre.y - std::cos (angle) * distance - 5.5f, 40.0f, 11.0f } });
    }

    return result;
}

void KnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();
    const juce::Point<float> centre ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    // Reserves 16 px above and below and 22 px at the sides for ticks and labels: a 100 x 100 area
    // gives r = 28.
    const auto r = (float) juce::jmin (height - 32, width - 44) / 2.0f;
    const auto angle = startAngle + position * (endAngle - startAngle);

    auto line = [&g, centre] (float from, float to, float at, float thickness)
    {
        g.drawLine ({ pointAt (centre, from, at), pointAt (centre, to, at) }, thickness);
    };

    // Printed scale.
    for (const auto& tick : knobTicks (static_cast<int> (properties.getWithDefault ("ticks", 10)), startAngle, endAngle))
    {
        g.setColour (palette::legend.withAlpha (tick.major ? 0.95f : 0.75f));
        line (tick.major ? r - 4.0f : r - 2.5f, r + 1.5f, tick.angle, tick.major ? 1.5f : 1.1f);
    }

    const auto labels = knobLabels (properties.getWithDefault ("marks", juce::String()).toString(), centre, r, startAngle, endAngle);

    if (! labels.empty())
    {
        const auto markSize = static_cast<float> (static_cast<double> (properties.getWithDefault ("markSize", 8.0)));
        g.setFont (quorvelui::font (markSize, 0, 0.02f));
        g.setColour (juce::Colour (0xffc6d2d2));

        for (const auto& label : labels)
            g.drawText (label.text, label.box, juce::Justification::centred, false);
    }

    // Knob body.
    const auto k = r - 5.0f;
    const auto hot = slider.isMouseOverOrDragging() && slider.isEnabled();

    // The shadow is 1 px larger and shifted down, so a thin edge of it stays visible once the body
    // covers the rest.
    g.setColour (palette::black.withAlpha ((juce::uint8) 89));
    g.fillEllipse (centre.x - k + 0.5f, centre.y - k + 2.0f, 2.0f * k + 1.0f, 2.0f * k + 1.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (hot ? 0xfff1f1ee : 0xffe9e9e6), centre.x - 0.6f * k, centre.y - 0.7f * k, juce::Colour (0xffa6a8a6), centre.x + 0.6f * k, centre.y + 0.8f * k, false));
    g.fillEllipse (centre.x - k, centre.y - k, 2.0f * k, 2.0f * k);

    g.setColour (palette::black.withAlpha ((juce::uint8) 31));

    // Nine grip lines, 40 degrees apart, start from the pointer's angle and so turn with the knob.
    for (int i = 0; i < 9; ++i)
        line (k - 0.8f, 0.7f * k, angle + (float) i * juce::MathConstants<float>::twoPi / 9.0f, 1.0f);

    // An inset of 0.4, half the stroke width, keeps the outline within the body. The clamp
    // prevents a negative size.
    const auto rim = juce::jmax (0.0f, 2.0f * k - 0.8f);
    g.setColour (palette::black.withAlpha ((juce::uint8) 115));
    g.drawEllipse (centre.x - k + 0.4f, centre.y - k + 0.4f, rim, rim, 0.8f);

    // Cap.
    const auto capColour = properties.contains ("cap") ? juce::Colour ((juce::uint32) static_cast<juce::int64> (properties["cap"]))
                                                       : palette::knobCap;
    // The cap's radius is 0.66 k, so its edge lies near the inner ends of the grip lines at 0.7 k.
    // It is raised by 1 px.
    const auto c = 1.32f * k;
    const juce::Rectangle<float> cap (centre.x - c / 2.0f, centre.y - 1.0f - c / 2.0f, c, c);

    g.setGradientFill (juce::ColourGradient (capColour.brighter (0.12f), cap.getTopLeft(), capColour.darker (0.12f), cap.getBottomRight(), false));
    g.fillEllipse (cap);
    g.setColour (palette::black.withAlpha ((juce::uint8) 64));
    g.drawEllipse (cap, 0.8f);

    // Pointer with its shadow.
    const juce::Point<float> shift (0.6f, 0.6f);
    g.setColour (palette::black.withAlpha ((juce::uint8) 89));
    // Drawn before the pointer and slightly thicker, so it shows along the pointer's lower right
    // side.
    g.drawLine ({ pointAt (centre, 0.12f * k, angle) + shift, pointAt (centre, k - 1.0f, angle) + shift }, juce::jmax (2.4f, 0.16f * k));

    g.setColour (juce::Colour (0xfff6f6f3));
    line (0.12f * k, k - 1.0f, angle, juce::jmax (2.2f, 0.15f * k));
}

void styleConsoleKnob (juce::Slider& slider, juce::Component* popupParent, juce::Colour cap, const juce::String& marks, int ticks, float markSize)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The travel runs from 210 to 510 degrees, with its middle at 360, straight up. The final true
    // stops a drag at the ends instead of wrapping round.
    slider.setRotaryParameters (3.6651914f, 8.9011792f, true);
    slider.setPopupDisplayEnabled (true, true, popupParent, 900);
    slider.setVelocityBasedMode (false);
    // With velocity mode off, 220 px of dragging covers the full range at any mouse speed.
    slider.setMouseDragSensitivity (220);

    auto& properties = slider.getProperties();
    // Opaque colours become negative as int; drawRotarySlider widens to int64 and cuts to uint32,
    // which restores the same bits.
    properties.set ("cap", (int) cap.getARGB());
    properties.set ("marks", marks);
    properties.set ("ticks", ticks);
    properties.set ("markSize", markSize);
}
} // namespace vorloui
