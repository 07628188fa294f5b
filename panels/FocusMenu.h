#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velkui
{
inline const juce::String focusTooltip { "What's on the track. Insights uses it to judge what's normal and to name what it hears, and DYN bands use it to set how quickly they react. On its own it doesn't change the sound." };

inline void fillDownTriangle (juce::Graphics&, float, float, float, juce::Colour) {}

/** The in-window popup list (placeholder until the list is built). */
class FocusMenu : public juce::Component, public juce::Timer
{
public:
    FocusMenu() = default;

    void show (juce::Rectangle<int>, juce::StringArray newItems, juce::Array<bool> newTicks, std::function<void (int)> pick)
    {
        items = newItems;
        ticks = newTicks;
        onPick = std::move (pick);
        setVisible (true);
        toFront (false);
    }

    void paint (juce::Graphics&) override {}

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
        {
            setVisible (false);
            return true;
        }

        return false;
    }

    void timerCallback() override {}

    juce::Rectangle<float> listArea;
    juce::StringArray items;
    juce::Array<bool> ticks;
    std::function<void (int)> onPick;
};

/** The focus key (placeholder until the keys are built). */
class FocusKeys : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit FocusKeys (juce::RangedAudioParameter& p)
        : parameter (p), attachment (p, [this] (float v)
                                     { currentIndex = juce::roundToInt (v); })
    {
        attachment.sendInitialUpdate();
    }

    void paint (juce::Graphics&) override {}

    std::function<void (juce::Rectangle<int>)> onShowList;
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    int currentIndex = 0;
};
} // namespace velkui
