#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velkui
{
/** A peak meter (placeholder until the meters are built). */
class LevelBar : public juce::Component
{
public:
    LevelBar() { setInterceptsMouseClicks (false, false); }

    void update (float peak)
    {
        const float level = peak > 0.00001f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
        shownDb = juce::jmax (shownDb - 0.8f, level);
        repaint();
    }

    void paint (juce::Graphics&) override {}

    float shownDb = -100.0f;
    float heldDb = -100.0f;
    int holdTicks = 0;
    int clipTicks = 0;
};

/** The listen key of the Insights section (placeholder). */
class ListenStatus : public juce::Component
{
public:
    ListenStatus() = default;

    void paint (juce::Graphics&) override {}

    std::function<void()> onBackgroundClick;
    bool insightsOn = false;
    bool idle = true;
    bool listening = false;
    bool listened = false;
    float progress = 0.0f;
    float seconds = 0.0f;
    std::function<void()> onListen;
};
} // namespace velkui
