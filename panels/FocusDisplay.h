#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vk05test
{
struct PanelAccess;
}

/** The two display windows of the focus and reference section. Message thread only. */
namespace vorloui
{
/** The current focus in green on a dark screen between two step keys, bound
    to the "focus" parameter. The step keys wrap around; the screen asks for
    the whole list. */
class FocusSelect : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit FocusSelect (juce::RangedAudioParameter& focus);

    /** 0 the left step key, 1 the screen, 2 the right step key, -1 a gap or outside. */
    int hitPart (juce::Point<float> point) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void (juce::Rectangle<int>)> onShowList;
    juce::StringArray choices;

private:
    friend struct vk05test::PanelAccess;

    void step (int direction);

    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    int current = 0;
    int hovered = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusSelect)
};

/** The reference track's window: an invitation to load one, the measuring
    progress, a failure, or the loaded reference with a close mark. The
    editor's timer writes its fields. */
class ReferenceBar : public juce::Component, public juce::SettableTooltipClient
{
public:
    ReferenceBar();

    /** The text the bar shows for its current fields. */
    juce::String getDisplayText() const;

    /** Where the text is drawn, wrapped to at most textLines lines. */
    juce::Rectangle<float> displayTextBox() const;

    /** False when the text is cut in the bar: the tooltip then holds it whole. */
    bool displayTextFits() const;

    static juce::Font textFont();
    static constexpr int textLines = 2;
    static constexpr float textSqueeze = 0.8f;

    /** The whole of a cut or failed text, and which reference the close mark removes. */
    juce::String getTooltip() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String referenceName;
    bool measuring = false;
    bool applies = true;
    bool failed = false;
    bool dropHighlight = false; // a file that can be dropped is dragged over the window
    float progress = 0.0f;
    juce::String loaderText;
    std::function<void()> onLoad;
    std::function<void()> onMenu;
    std::function<void()> onRemove;

private:
    friend struct vk05test::PanelAccess;

    bool inCloseArea (juce::Point<float> point) const noexcept;

    int hovered = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceBar)
};
} // namespace vorloui
