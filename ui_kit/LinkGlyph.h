#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvelui
{
/** The chain-link toggle between the input and output knobs, bound to the
    link parameter; a click released inside it links or unlinks.
*/
class LinkGlyph : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit LinkGlyph (juce::RangedAudioParameter& link);
    ~LinkGlyph() override;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::ParameterAttachment attachment;

public:
    int linked = 1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkGlyph)
};
} // namespace quorvelui
