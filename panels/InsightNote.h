#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Vk05AudioProcessor;

namespace velkui
{
class InsightStrip;

/** The paper note under the graph: the areas or findings of the last listen
    side by side, each with its label, headline and the editor's status line,
    or the reference card while the strip's reference panel is open.

    It owns no results: it reads the strip's records and flags and the
    processor's listen progress, focus and reference loader.
*/
class InsightNote : public juce::Component, public juce::TooltipClient
{
public:
    InsightNote (Vk05AudioProcessor& processorToUse, InsightStrip& stripToUse);
    ~InsightNote() override;

    /** The areas whose records the note lists, packed to the front; -1 fills the rest. */
    void listedAreas (int (&areas)[3]) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    std::function<void (int area)> onPickArea;
    std::function<void()> onSwitchOff;
    std::function<void()> onChooseReference;
    std::function<void()> onCloseReference;
    std::function<void (int area)> onSkip;
    std::function<juce::String (int area)> statusText;
    int pickedArea = -1;
    float scale = 1.0f;
    Vk05AudioProcessor& processor;
    InsightStrip& strip;
    int hoverPart = -9;

    // Hit-test values besides the column positions 0, 1 and 2.
    static constexpr int nothing = -9;
    static constexpr int switchOffMark = -1;
    static constexpr int chooseKey = -2;
    static constexpr int closeKey = -3;
    static constexpr int firstSkipMark = -10;

    // Wrapped texts: the card's line and the columns' status lines.
    static constexpr float cardSqueeze = 0.8f;
    static constexpr float statusSqueeze = 0.9f;
    static constexpr int statusLines = 2;
    static juce::Font cardFont();
    static juce::Font statusFont();

private:
    friend struct InsightNoteTestAccess;

    int partAt (juce::Point<float> p) const;
    float columnWidth() const;
    juce::Rectangle<float> columnBox (int position) const;
    juce::Rectangle<float> skipBox (int position) const;
    juce::Rectangle<float> switchOffBox() const;
    juce::Rectangle<float> chooseBox() const;
    juce::Rectangle<float> closeBox() const;
    juce::Rectangle<float> cardTextBox() const; // in the card's units
    juce::Rectangle<float> statusBox (int position) const;
    bool isMeasuringReference() const;
    bool cardLineFits() const;
    bool statusFits (int position, const juce::String& status) const;

    bool isAreaView() const;
    juce::String listenStatus() const;
    juce::String label (int area) const;
    juce::String headline (int area) const;
    juce::String bodyLine() const;
    juce::String cardLine() const;

    void drawCard (juce::Graphics& g);
    void drawNote (juce::Graphics& g);
    void drawColumn (juce::Graphics& g, int position, int area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsightNote)
};
} // namespace velkui
