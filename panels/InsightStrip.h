#pragma once

#include "analysis/Insight.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Vk05AudioProcessor;

namespace velkui
{
/** The one-line Insights panel: one area or finding at a time with its keys,
    and the reference drop panel, the band swap dialog, the off screen and the
    all-handled screen.

    It writes nothing to the processor and never calls the editor: what it
    shows comes from its fields (written by the editor) and the processor's
    reference and loader, read at paint time; every action leaves through a
    callback.
*/
class InsightStrip : public juce::Component, public juce::TooltipClient
{
public:
    explicit InsightStrip (Vk05AudioProcessor& processorToUse);
    ~InsightStrip() override;

    /** The area to show: record 0 for a numbered list, the held area, else the first live one from currentArea. */
    int pickArea() const;

    /** The same swap dialog text for all three areas (empty clears them). */
    void setAllBusyNotes (const juce::String& text);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    int currentArea = 0;
    bool holdArea = false;
    std::function<void()> onRemoveReference;
    std::function<void()> onBackgroundClick;
    velk::InsightSet suggestions;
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
    std::function<void (int area)> onHear;
    std::function<void (int area)> onUse;
    std::function<void (int area)> onDismiss;
    std::function<void (int area)> onHoverArea;
    std::function<void()> onChooseReference;
    std::function<void()> onCloseReference;
    float shownFrequencyHz = -1.0f;
    double changeTimeMs = 0.0;
    Vk05AudioProcessor& processor;
    int hoveredArea = -1;
    int referenceHover = 0;
    int reportedHoverArea = -1;
    int hoveredButton = -1;
    bool hoverSecond = false;
    bool hoverThird = false;

    static constexpr double fadeInMs = 250.0;

private:
    friend struct InsightStripTestAccess;

    enum class Face
    {
        reference,
        off,
        allHandled,
        swapDialog,
        advice
    };

    struct Hit
    {
        int area = -1;
        int key = -1;
    };

    enum class Key
    {
        hear,
        use,
        next,
        swap,
        cancel,
        choose,
        close
    };

    bool isAreaView() const;
    bool isLive (int area) const;
    bool isBusy (int area) const;
    int busyArea() const;
    bool isMeasuring() const;
    Face face() const;
    juce::Rectangle<float> keyRect (Key key) const;
    Hit keyAt (juce::Point<float> p) const;
    int referenceKeyAt (juce::Point<float> p) const;

    juce::String thirdKeyLabel (int area) const;
    juce::String secondLine (int area) const;
    juce::AttributedString firstLine (int area) const;
    juce::String offLine() const;
    juce::String allHandledFirstLine() const;
    juce::String allHandledSecondLine() const;
    juce::String rangeText() const;

    void drawReferencePanel (juce::Graphics& g);
    void drawOff (juce::Graphics& g);
    void drawAllHandled (juce::Graphics& g);
    void drawSwapDialog (juce::Graphics& g, int area);
    void drawAdvice (juce::Graphics& g);
    void drawAdviceKeys (juce::Graphics& g, int area, const velk::Insight& record, bool applied);
    void drawTwoLines (juce::Graphics& g, const juce::String& first, const juce::String& second);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsightStrip)
};
} // namespace velkui
