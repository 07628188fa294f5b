#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/Vk05AudioProcessor.h"

#include <functional>

namespace velkui
{
inline void drawKey (juce::Graphics&, juce::Rectangle<float>, bool, bool, bool) {}

/** What is selected, with the cut keys (placeholder until the keys are built). */
class BandKeys : public juce::Component
{
public:
    explicit BandKeys (Vk05AudioProcessor& p) : processor (p) {}
    void paint (juce::Graphics&) override {}

    std::function<void()> onBackgroundClick;
    int selectedBand = -1;
    std::function<void (int)> onSelectBand;

private:
    Vk05AudioProcessor& processor;
};

class ShapeKeys : public juce::Component
{
public:
    explicit ShapeKeys (Vk05AudioProcessor& p) : processor (p) {}
    void paint (juce::Graphics&) override {}

    std::function<void()> onBackgroundClick;
    int selectedBand = 1;

private:
    Vk05AudioProcessor& processor;
};

class DynKeys : public juce::Component, public juce::TooltipClient
{
public:
    explicit DynKeys (Vk05AudioProcessor& p) : processor (p) {}
    void paint (juce::Graphics&) override {}
    juce::String getTooltip() override { return {}; }

    std::function<void()> onBackgroundClick;
    int selectedBand = 1;

private:
    Vk05AudioProcessor& processor;
};
} // namespace velkui
