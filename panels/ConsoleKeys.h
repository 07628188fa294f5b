#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The console's keys: round latching keys with a lamp and square momentary
    route keys with a caption plate. Message thread only.
*/
namespace vorloui
{
/** A round latching key with its lamp to the left of the cap. A right-click
    asks for a menu instead of pressing the key. */
class RoundKey : public juce::Button
{
public:
    explicit RoundKey (const juce::String& caption);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    float diameter = 18.0f;
    std::function<void()> onRightClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundKey)
};

/** A square momentary key with a caption plate and an optional lamp; the lamp
    and the pressed look follow `isLit`, which runs on every paint. */
class RouteKey : public juce::Button
{
public:
    RouteKey (const juce::String& caption, bool hasLamp);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<bool()> isLit;
    bool hasLamp;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RouteKey)
};
} // namespace vorloui
