#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/Vk05AudioProcessor.h"

#include <functional>

namespace velkui
{
/** The equaliser display (placeholder until the graph is built). */
class Graph : public juce::Component, public juce::TooltipClient
{
public:
    explicit Graph (Vk05AudioProcessor& p) : processor (p)
    {
        std::fill (std::begin (outputDb), std::end (outputDb), -120.0f);
    }

    void paint (juce::Graphics&) override {}
    juce::String getTooltip() override { return {}; }

    void setSpectra (const Vk05AudioProcessor::DisplaySpectra& spectra)
    {
        std::copy (std::begin (spectra.outputDb), std::end (spectra.outputDb), std::begin (outputDb));
        hasSignal = spectra.signalPresent;
        repaint();
    }

    bool animate() { return false; }

    float outputDb[512];
    bool hasSignal = false;
    bool showSuggestions = false;
    velk::InsightSet suggestions {};
    int selectedBand = -1;
    int hearArea = -1;
    int stripHoverArea = -1;
    int noteHoverArea = 0;
    std::function<void (int)> onSelectBand;
    std::function<void (int)> onHoverArea;

private:
    Vk05AudioProcessor& processor;
};
} // namespace velkui
