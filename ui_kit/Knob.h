#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvelui
{
/** The modern rotary knob with a value arc, drawn by Look. A bipolar knob's
    arc grows from the middle of its travel, a unipolar one's from the start.
*/
class Knob : public juce::Slider
{
public:
    Knob (bool bipolar, const juce::String& tooltip);
    ~Knob() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    const bool bipolar;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace quorvelui
