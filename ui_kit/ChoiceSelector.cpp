/*
 * Draws a row of choice segments and binds it to a parameter whose value is the index of the
 * chosen segment. A click turns the pointer's x into an index and sets the parameter through the
 * attachment; the attachment's callback then updates the current index and repaints, so the
 * selection shown comes from the parameter and not from the click. Hovering is kept apart as a
 * local index that only affects drawing.
 */
#include "ui_kit/ChoiceSelector.h"

#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

namespace quorvelui
{
// Draws every segment from the state passed in and keeps nothing, so it can serve other components
// too. Each one is layered as shadow, fill, top highlight, accent bar, decoration and label.
void drawSegments (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels, const std::function<bool (int)>& isSelected, int hovered, bool dimmed, float size, const SegmentDecorator& decorate, float textOffset)
{
    const auto n = labels.size();

    if (n == 0)
        return;

    const auto d = dimmed ? 0.45f : 1.0f;
    const auto h = area.getHeight();
    const auto tall = h > 24.0f;
    const auto gap = tall ? 5.0f : 3.0f;
    // Only the n - 1 gaps between segments are taken off the width. Three labels in a 310 by 30
    // area get gaps of 5 and a width of (310 - 10) / 3 = 100, starting at 0, 105 and 210.
    const auto s = (area.getWidth() - (float) (n - 1) * gap) / (float) n;

    for (int i = 0; i < n; ++i)
    {
        const auto selected = isSelected (i);
        const auto isHovered = i == hovered;
        const auto x = area.getX() + (float) i * (s + gap);
        const juce::Rectangle<float> segment (x, area.getY(), s, h);

        drawSoftShadow (g, segment, 4.0f, 3.0f, { 0.0f, 1.0f }, 0.45f * d, false);

        const auto top = selected ? 0xff5a3b22 : (isHovered ? 0xff3d3e39 : 0xff363733);
        const auto bottom = selected ? 0xff3e2a1b : (isHovered ? 0xff2d2e2a : 0xff282926);
        g.setGradientFill (juce::ColourGradient (withAlpha (juce::Colour ((juce::uint32) top), d), x, segment.getY(), withAlpha (juce::Colour ((juce::uint32) bottom), d), x, segment.getBottom(), false));
        g.fillRoundedRectangle (segment, 4.0f);

        g.setColour (withAlpha (palette::white, 0.07f * d));
        g.fillRect (x + 3.0f, area.getY() + 0.5f, s - 6.0f, 1.0f);

        if (selected && tall)
        {
            const auto u = 0.4f * s;
            const auto middle = x + s / 2.0f;
            const auto y = area.getY() + h - 5.0f;

            g.setColour (withAlpha (palette::accent, 0.35f * d));
            g.fillRoundedRectangle (middle - u / 2.0f - 2.0f, y - 1.5f, juce::jmax (0.0f, u + 4.0f), 5.0f, 2.0f);
            g.setColour (palette::accent.withMultipliedAlpha (d));
            g.fillRoundedRectangle (middle - u / 2.0f, y, u, 2.0f, 1.0f);
        }

        // The decorator runs before the label, so the text stays on top of whatever it draws.
        if (decorate)
            decorate (g, i, segment, selected);

        const auto& label = labels[i];
        const auto colour = selected ? palette::accent : (isHovered ? palette::text : palette::textDim);
        // A single capital letter is enough to choose the text font, 1.5 smaller and spaced out.
        // Labels without one, such as plain numbers, use the number font at full size.
        const auto labelFont = label.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZ") ? font (size - 1.5f, 2, 0.08f)
                                                                                  : numberFont (size, true);
        // Taking 3 off the height lifts the centred text clear of the accent bar.
        const juce::Rectangle<float> textArea (x + textOffset, area.getY(), juce::jmax (0.0f, s - textOffset), juce::jmax (0.0f, selected && tall ? h - 3.0f : h));

        drawText (g, label, textArea, labelFont, colour.withMultipliedAlpha (d), juce::Justification::centred);
    }
}

//==============================================================================
ChoiceSelector::ChoiceSelector (juce::RangedAudioParameter& boundParameter, juce::StringArray choiceLabels, const juce::String& tooltip)
    : parameter (boundParameter),
      choices (std::move (choiceLabels)),
      attachment (boundParameter, [this] (float value)
                  {
          current = juce::roundToInt (value);
          repaint(); })
{
    // Runs the callback once, so the current index matches the parameter before the first paint.
    attachment.sendInitialUpdate();
    setTooltip (tooltip);
    setTitle (parameter.getName (32));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ChoiceSelector::~ChoiceSelector() = default;

int ChoiceSelector::segmentAt (float x) const noexcept
{
    const auto n = choices.size();

    if (n <= 0)
        return -1;

    // The width is shared out evenly and the gaps are ignored, so a click in a gap still picks a
    // neighbour. At 310 wide with three choices, x = 104 gives index 1 although that segment is
    // drawn from 105. Positions outside the component are limited to the first or last choice.
    const auto segmentWidth = (float) getWidth() / (float) n;
    const auto index = segmentWidth > 0.0f ? (int) (x / segmentWidth) : 0;
    return juce::jlimit (0, n - 1, index);
}

void ChoiceSelector::paint (juce::Graphics& g)
{
    drawSegments (
        g,
        getLocalBounds().toFloat(),
        choices,
        [this] (int index)
        { return index == current; },
        hovered,
        dimmed,
        13.0f,
        decorate,
        textOffset);
}

void ChoiceSelector::mouseDown (const juce::MouseEvent& e)
{
    if (choices.isEmpty())
        return;

    // The index is passed as the parameter's own value, so the labels must follow its range from 0
    // upwards. The complete gesture lets the host record the click as one change.
    attachment.setValueAsCompleteGesture ((float) segmentAt (e.position.x));
}

void ChoiceSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto segment = segmentAt (e.position.x);

    // Repaints only when the pointer enters another segment, not on every movement.
    if (segment != hovered)
    {
        hovered = segment;
        repaint();
    }
}

void ChoiceSelector::mouseExit (const juce::MouseEvent&)
{
    // No segment has the index -1, so none is drawn as hovered.
    hovered = -1;
    repaint();
}
} // namespace quorvelui
