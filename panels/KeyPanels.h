#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/FilterChainSnapshot.h"

#include <functional>

class Vk05AudioProcessor;

namespace vk05test
{
struct PanelAccess;
}

/** The small panels beside the graph that show and edit the selected band,
    and the flat key cap they share with the popup list. Selection indices are
    the graph's: 0 to 5 the bands, 6 the high-pass, 7 the low-pass, -1 none.
    Message thread only.
*/
namespace velkui
{
/** One flat key cap: a faint fill, and an accent fill and outline when on. */
void drawKey (juce::Graphics& g, juce::Rectangle<float> area, bool isOn, bool isHovered, bool isEnabled);

/** "75", "1.5k", "12k": whole hertz below 1 kHz, one decimal below 9.95 kHz, whole kilohertz above. */
juce::String cutFrequencyText (double hz);

//==============================================================================
/** What is selected, with the LOW CUT and HIGH CUT keys. */
class BandKeys : public juce::Component
{
public:
    explicit BandKeys (Vk05AudioProcessor& processorToUse);

    /** The texts of the information area, from top to bottom. */
    struct Readout
    {
        juce::String caption;
        juce::Colour captionColour;
        juce::String value; // the frequency or the cut's text; empty with nothing selected
        juce::String unit;  // "Hz" or "kHz" for a band
        juce::String detail;
        juce::String hint;
    };

    Readout getReadout() const;

    /** A cut filter's frequency text, or "off" while it is switched off (index 6 or 7). */
    juce::String getCutText (int index) const;

    /** Cell 0 to 7 of the two-row grid; cells 3 and 7 are the cut keys. */
    juce::Rectangle<float> getCellBounds (int cell) const noexcept;

    /** The first cell that holds the point, or -1. */
    int hitCell (juce::Point<float> point) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onBackgroundClick;
    int selectedBand = -1;
    std::function<void (int band)> onSelectBand;

private:
    friend struct vk05test::PanelAccess;

    Readout makeReadout (const vk05::FilterChainSpec& spec) const;
    juce::String cutText (const vk05::FilterChainSpec& spec, int index) const;

    Vk05AudioProcessor& processor;
    int hoveredKey = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandKeys)
};

//==============================================================================
/** The shape or slope keys and the on switch of the selection. */
class ShapeKeys : public juce::Component
{
public:
    explicit ShapeKeys (Vk05AudioProcessor& processorToUse);

    struct Row
    {
        juce::String caption;
        bool lit = false;
        bool enabled = false;
    };

    /** Row 0 to 2 for the current selection; an empty row with nothing selected. */
    Row getRow (int row) const;

    /** Whether the row has a key: the middle bands, always bells, show only the switch. */
    bool isRowShown (int row) const noexcept;

    /** The row under the height position, 0 to 2. */
    int rowAt (float y) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onBackgroundClick;
    int selectedBand = 1;

private:
    friend struct vk05test::PanelAccess;

    Vk05AudioProcessor& processor;
    int hoveredRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeKeys)
};

//==============================================================================
/** A band's DYN key with its sensitivity and speed sliders. */
class DynKeys : public juce::Component, public juce::TooltipClient
{
public:
    explicit DynKeys (Vk05AudioProcessor& processorToUse);

    /** 0 the DYN key, 1 the sensitivity slider, 2 the speed slider. */
    int rowAt (float y) const noexcept;

    /** The DYN key's pill. */
    juce::Rectangle<float> getKeyBounds() const noexcept;

    /** The 2 px track of slider 0 (sensitivity) or 1 (speed). */
    juce::Rectangle<float> getTrackBounds (int slider) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    std::function<void()> onBackgroundClick;
    int selectedBand = 1;

private:
    friend struct vk05test::PanelAccess;

    bool hasBand() const noexcept;
    bool isDynOn() const;
    juce::RangedAudioParameter* sliderParameter (int row) const;
    float valueFromPointer (float x) const noexcept;

    Vk05AudioProcessor& processor;
    int hoveredRow = -1;
    int dragRow = 1;
    bool dragging = false;
    bool fineDrag = false;
    float dragStartValue = 0.0f;
    // The parameter whose gesture the drag opened, so it is the one that ends
    // even if the selection changes under the drag.
    juce::RangedAudioParameter* dragParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynKeys)
};
} // namespace velkui
