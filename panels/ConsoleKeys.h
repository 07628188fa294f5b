#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorloui
{
/** A round latching key with a lamp (placeholder until the keys are built). */
class RoundKey : public juce::Button
{
public:
    explicit RoundKey (const juce::String& caption) : juce::Button (caption)
    {
        setButtonText (caption);
        setClickingTogglesState (true);
    }

    void paintButton (juce::Graphics&, bool, bool) override {}

    float diameter = 18.0f;
    std::function<void()> onRightClick;
};

/** A square momentary key with a caption plate (placeholder). */
class RouteKey : public juce::Button
{
public:
    RouteKey (const juce::String& caption, bool lamp) : juce::Button (caption), hasLamp (lamp) { setButtonText (caption); }

    void paintButton (juce::Graphics&, bool, bool) override {}

    std::function<bool()> isLit;
    bool hasLamp;
};
} // namespace vorloui
