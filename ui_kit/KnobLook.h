#pragma once

#include "ui_kit/Look.h"

#include <vector>

namespace vorloui
{
/** The look of the console knobs: a cream knob with a coloured cap, a grip,
    a printed tick scale and optional scale labels. It reads the slider's
    properties "cap", "marks", "ticks" and "markSize" (see styleConsoleKnob).
*/
class KnobLook : public quorvelui::Look
{
public:
    KnobLook();
    ~KnobLook() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobLook)
};

/** The labels of a "marks" text: split at every "|", empty labels kept. */
juce::StringArray splitMarks (const juce::String& marks);

/** One printed tick of a console knob's scale. */
struct KnobTick
{
    float angle = 0.0f;
    bool major = false;
};

/** ticks + 1 marks over the arc; the ends and the middle are major. None for negative counts. */
std::vector<KnobTick> knobTicks (int ticks, float startAngle, float endAngle);

/** One printed scale label and the box it is centred in. */
struct KnobLabel
{
    juce::String text;
    juce::Rectangle<float> box;
};

/** Where a console knob prints its "marks": spread over the arc at scale
    radius r, side labels pushed out by their length; empty labels skipped. */
std::vector<KnobLabel> knobLabels (const juce::String& marks, juce::Point<float> centre, float r, float startAngle, float endAngle);

/** Prepares a plain slider to be drawn by KnobLook: rotary drag over 300 degrees,
    no text box, a value popup inside popupParent, and the look's properties. */
void styleConsoleKnob (juce::Slider& slider, juce::Component* popupParent, juce::Colour cap, const juce::String& marks, int ticks, float markSize);
} // namespace vorloui
