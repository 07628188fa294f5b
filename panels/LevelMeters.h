#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vk05test
{
struct PanelAccess;
}

/** The peak meters and the listen key's status. Message thread only. */
namespace velkui
{
/** The number of lit segments of a 14-segment meter showing -48 dB (none) to 0 dB (all). */
int meterSegments (float db) noexcept;

/** A vertical 14-segment peak meter with a falling bar, a held peak and a
    clip indication, fed once per editor tick. It takes no mouse clicks. */
class LevelBar : public juce::Component
{
public:
    static constexpr int numSegments = 14;

    LevelBar();

    /** Takes one tick's linear peak (1.0 = full scale) and repaints. */
    void update (float peak);

    void paint (juce::Graphics&) override;

private:
    friend struct vk05test::PanelAccess;

    float shownDb = -100.0f;
    float heldDb = -100.0f;
    int holdTicks = 0;
    int clipTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelBar)
};

/** The listen key of the Insights section: a progress ring, the listening
    status and its caption. The editor's timer writes its fields. */
class ListenStatus : public juce::Component
{
public:
    ListenStatus() = default;

    /** "LISTENING · 7 / 15 S", "LISTENED · 15 S · " or empty. */
    juce::String getStatusText() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onBackgroundClick;
    bool insightsOn = false;
    bool idle = true;
    bool listening = false;
    bool listened = false;
    float progress = 0.0f;
    float seconds = 0.0f;
    std::function<void()> onListen;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListenStatus)
};
} // namespace velkui
