#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/InsightStrip.h"

#include <functional>

namespace velkui
{
/** The visible Insights panel (placeholder until the note is built). */
class InsightNote : public juce::Component, public juce::TooltipClient
{
public:
    InsightNote (Vk05AudioProcessor& p, InsightStrip& s) : processor (p), strip (s) {}

    void paint (juce::Graphics&) override {}
    juce::String getTooltip() override { return {}; }

    void listedAreas (int (&areas)[3]) const
    {
        int n = 0;
        areas[0] = areas[1] = areas[2] = -1;

        for (int a = 0; a < 3; ++a)
        {
            const auto& r = strip.suggestions[(size_t) a];

            if (r.valid && (r.number <= 0 || ! r.suppressed))
                areas[n++] = a;
        }
    }

    std::function<void (int)> onPickArea;
    std::function<void()> onSwitchOff;
    std::function<void()> onChooseReference;
    std::function<void()> onCloseReference;
    std::function<void (int)> onSkip;
    std::function<juce::String (int)> statusText;
    int pickedArea = -1;
    float scale = 1.0f;

private:
    Vk05AudioProcessor& processor;
    InsightStrip& strip;
};
} // namespace velkui
