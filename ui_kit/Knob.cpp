#include "ui_kit/Knob.h"

namespace quorvelui
{
Knob::Knob (bool isBipolar, const juce::String& tooltip)
    : bipolar (isBipolar)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setTextBoxStyle (juce::Slider::TextBoxBelow, true, 86, 24);
    setMouseDragSensitivity (220);

    // Velocity mode stays off; holding Shift while dragging swaps it on.
    setVelocityModeParameters (0.6, 1, 0.08, true, juce::ModifierKeys::shiftModifier);

    getProperties().set ("bipolar", bipolar);
    setTooltip (tooltip);
}

Knob::~Knob() = default;

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    // The slider drops its value popup at once on exit.
    juce::Slider::mouseExit (e);
    repaint();
}
} // namespace quorvelui
