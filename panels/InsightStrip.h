#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/Vk05AudioProcessor.h"

#include <functional>

namespace velkui
{
/** The one-line Insights panel (placeholder until the strip is built). */
class InsightStrip : public juce::Component, public juce::TooltipClient
{
public:
    explicit InsightStrip (Vk05AudioProcessor& p) : processor (p) {}

    void paint (juce::Graphics&) override {}
    juce::String getTooltip() override { return {}; }

    int pickArea() const
    {
        if (suggestions[0].number > 0)
            return 0;

        if (holdArea && juce::isPositiveAndBelow (currentArea, 3) && suggestions[(size_t) currentArea].valid)
            return currentArea;

        for (int i = 0; i < 3; ++i)
        {
            const auto a = (currentArea + i) % 3;
            const auto& r = suggestions[(size_t) a];

            if (r.valid && ! r.suppressed)
                return a;
        }

        return 0;
    }

    void setAllBusyNotes (const juce::String& text)
    {
        for (auto& n : busyNote)
            n = text;
    }

    int currentArea = 0;
    bool holdArea = false;
    std::function<void()> onRemoveReference;
    std::function<void()> onBackgroundClick;
    velk::InsightSet suggestions {};
    int appliedBand[3] { -1, -1, -1 };
    int swapBand[3] { -1, -1, -1 };
    juce::String busyNote[3];
    int hearArea = -1;
    int graphHoverArea = -1;
    bool allHandled = false;
    bool insightsOn = false;
    bool listening = false;
    bool listened = false;
    bool referenceFlag = false;
    bool fileDragOver = false;
    std::function<void (int)> onHear;
    std::function<void (int)> onUse;
    std::function<void (int)> onDismiss;
    std::function<void (int)> onHoverArea;
    std::function<void()> onChooseReference;
    std::function<void()> onCloseReference;
    float shownFrequencyHz = -1.0f;
    double changeTimeMs = 0.0;

private:
    Vk05AudioProcessor& processor;
};
} // namespace velkui
