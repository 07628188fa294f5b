/*
 * Keeps a two-state glyph in step with a parameter. A click only writes to the parameter; the
 * attachment's callback then updates linked and repaints, so host changes and clicks take the same
 * path.
 */
#include "ui_kit/LinkGlyph.h"

#include "ui_kit/Palette.h"

namespace quorvelui
{
LinkGlyph::LinkGlyph (juce::RangedAudioParameter& link)
    : attachment (link, [this] (float value)
                  {
          linked = juce::roundToInt (value);
          repaint(); })
{
    linked = 1;
    // Runs the callback with the parameter's current value, replacing the 1 set above.
    attachment.sendInitialUpdate();
    setTooltip ("Input and Output linked: turning Input up turns Output down by the same amount. Click to link or unlink.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Link Input and Output");
}

LinkGlyph::~LinkGlyph() = default;

void LinkGlyph::paint (juce::Graphics& g)
{
    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;
    const auto hovered = isMouseOver();
    auto gap = 0.0f;

    if (linked >= 1)
    {
        g.setColour (palette::accent.withAlpha ((juce::uint8) 46));
        g.fillEllipse (cx - 15.0f, cy - 9.0f, 30.0f, 18.0f);
        g.setColour (hovered ? palette::accent.brighter (0.2f) : palette::accent);
    }
    else
    {
        g.setColour (hovered ? palette::textDim : palette::textFaint);
        // Linked, the two pills overlap by 4 px; moving each out by 3 leaves 2 px between them.
        gap = 3.0f;
    }

    g.drawRoundedRectangle (cx - 11.0f - gap, cy - 3.5f, 13.0f, 7.0f, 3.5f, 1.6f);
    g.drawRoundedRectangle (cx - 2.0f + gap, cy - 3.5f, 13.0f, 7.0f, 3.5f, 1.6f);
}

void LinkGlyph::mouseUp (const juce::MouseEvent& e)
{
    const auto x = e.position.x, y = e.position.y;

    // JUCE also delivers the release after a drag off the component, so a press can be cancelled
    // by letting go outside.
    if (x >= 0.0f && x < (float) getWidth() && y >= 0.0f && y < (float) getHeight())
        attachment.setValueAsCompleteGesture (linked <= 0 ? 1.0f : 0.0f);
}
} // namespace quorvelui
