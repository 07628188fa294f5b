#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvelui
{
using SegmentDecorator = std::function<void (juce::Graphics&, int index, juce::Rectangle<float> area, bool selected)>;

/** Draws a row of segment buttons over the area, one per label. */
void drawSegments (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels, const std::function<bool (int)>& isSelected, int hovered, bool dimmed, float size, const SegmentDecorator& decorate, float textOffset);

/** A row of segments bound to a choice parameter; a press selects the
    segment under it as one complete gesture.
*/
class ChoiceSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    ChoiceSelector (juce::RangedAudioParameter& parameter, juce::StringArray choices, const juce::String& tooltip);
    ~ChoiceSelector() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The segment under the x position, limited to the existing segments. */
    int segmentAt (float x) const noexcept;

    SegmentDecorator decorate;
    float textOffset = 0.0f;

private:
    juce::RangedAudioParameter& parameter;

public:
    const juce::StringArray choices;

private:
    juce::ParameterAttachment attachment;

public:
    int current = 0;
    int hovered = -1;
    bool dimmed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceSelector)
};
} // namespace quorvelui
