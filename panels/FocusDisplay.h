#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorloui
{
/** The focus display with its step keys (placeholder until it is built). */
class FocusSelect : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit FocusSelect (juce::RangedAudioParameter& p)
        : parameter (p), attachment (p, [this] (float v)
                                     { current = juce::roundToInt (v); })
    {
        attachment.sendInitialUpdate();
    }

    void paint (juce::Graphics&) override {}

    std::function<void (juce::Rectangle<int>)> onShowList;
    juce::StringArray choices;

private:
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;

public:
    int current = 0;
    int hovered = -1;
};

/** The reference display (placeholder until it is built). */
class ReferenceBar : public juce::Component, public juce::SettableTooltipClient
{
public:
    ReferenceBar() = default;

    void paint (juce::Graphics&) override {}

    juce::String referenceName;
    bool measuring = false;
    bool applies = true;
    bool failed = false;
    float progress = 0.0f;
    juce::String loaderText;
    std::function<void()> onLoad;
    std::function<void()> onMenu;
    std::function<void()> onRemove;
    int hovered = -1;
};
} // namespace vorloui
