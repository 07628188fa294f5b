#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "analysis/Insight.h"
#include "processor/FilterChainSnapshot.h"
#include "processor/Vk05AudioProcessor.h"

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace velkui
{
/** The equaliser display: the live output spectrum, the reference line, the
    summed response of the chain, a handle per band in use and per cut filter,
    and the marker of the finding the note shows. It is also the main editing
    surface: handles are dragged, added, removed and widened with the mouse.

    It never polls: the editor's timer hands it spectra (`setSpectra`), copies
    findings and highlights into the public fields and calls `animate`.
    Message thread only.

    Handle indices: 0-5 the bands, 6 the high-pass, 7 the low-pass. Within a
    vk05::FilterChainSpec the high-pass is entry 6 and the low-pass entry 8.
*/
class Graph : public juce::Component, public juce::TooltipClient
{
public:
    static constexpr int numDisplayBands = 512;
    static constexpr int highPassHandle = 6;
    static constexpr int lowPassHandle = 7;

    explicit Graph (Vk05AudioProcessor& processorToUse);
    ~Graph() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    juce::String getTooltip() override;

    //==============================================================================
    // What the JUCE handlers do, by position, so that they can be driven without a mouse.
    void pressAt (juce::Point<float> p, int clickCount);
    void dragTo (juce::Point<float> p);
    void release();
    void doubleClickAt (juce::Point<float> p);
    void wheelAt (juce::Point<float> p, float deltaY);
    void hoverAt (juce::Point<float> p);
    void hoverEnds();

    /** Ends the drag in progress without its release: the gestures it began are
        ended (the values stay as they are) and nothing is grabbed any more.
        Called when the graph stops showing and when it is destroyed.
    */
    void cancelDrag();

    /** A drag holds a gesture open. */
    bool isHoldingGestures() const noexcept { return openGestures[0] != nullptr || openGestures[1] != nullptr; }

    //==============================================================================
    /** Takes the display block's output spectrum and signal flag, and repaints. */
    void setSpectra (const Vk05AudioProcessor::DisplaySpectra& spectra);

    /** Eases the drawn chain toward the processor's settings; once per editor tick.
        Returns whether anything is still moving.
    */
    bool animate();

    //==============================================================================
    float xForFrequency (double hz) const noexcept;
    double frequencyAtX (float px) const noexcept;
    float yForDb (double db) const noexcept;
    double dbAtY (float py) const noexcept;

    /** Summed magnitude response of the ten sections in dB. */
    static double responseDb (const vk05::ChainCoeffs& coefficients, double hz, double sampleRate) noexcept;

    /** Whether a handle is drawn for the index and can be hit. */
    bool isBandShown (int index) const;

    /** Where a handle sits: on the chain's curve at its frequency. */
    juce::Point<float> handlePosition (int index, const vk05::FilterChainSpec& chain) const;

    int findHandle (juce::Point<float> p) const;
    int findMarker (juce::Point<float> p) const;

    /** Puts a free band at the point; returns its index, or -1 when no free band reaches there. */
    int addBand (juce::Point<float> p, bool fromPress);
    void resetBand (int band);
    void removeCutFilter (int index);

    //==============================================================================
    // Display state the editor writes.
    float outputDb[numDisplayBands];
    bool hasSignal = false;
    bool showSuggestions = false;
    velk::InsightSet suggestions {};
    int selectedBand = -1;
    int hearArea = -1;
    int stripHoverArea = -1;
    int noteHoverArea = 0;
    std::function<void (int band)> onSelectBand;
    std::function<void (int area)> onHoverArea;

private:
    //==============================================================================
    struct ParamRef
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* value = nullptr;

        float get (float fallback = 0.0f) const noexcept { return value != nullptr ? value->load() : fallback; }
    };

    struct BandRefs
    {
        ParamRef freq, gain, on, dyn, width;
    };

    /** Ends the drag when a parent or the window the graph sits in stops showing it. */
    class ShowingWatcher : public juce::ComponentMovementWatcher
    {
    public:
        explicit ShowingWatcher (Graph& ownerToUse);

        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;

        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override;
        void componentVisibilityChanged() override;

    private:
        Graph& owner;
    };

    ParamRef refFor (const juce::String& id) const;
    const ParamRef* switchOf (int cutHandle) const noexcept;
    const ParamRef* frequencyOf (int cutHandle) const noexcept;

    // The two write forms: a complete gesture (one undo step), or a value within the drag's gesture.
    static void setAsGesture (const ParamRef& ref, float plainValue);
    static void setWithinGesture (const ParamRef& ref, float plainValue);
    void beginDragGesture (const ParamRef& ref);
    void endDragGestures();

    double sampleRate() const noexcept;
    double nowMs() const noexcept;
    juce::Rectangle<float> plotFor (juce::Rectangle<int> bounds) const noexcept;
    void takeSnapshotIfNone();
    juce::Point<float> handlePosition (int index, const vk05::FilterChainSpec& chain, const vk05::ChainCoeffs& coefficients) const;
    juce::Point<float> markerPoint (const velk::Insight& insight) const;
    const velk::Insight* markedFinding() const noexcept;
    void computeCurve (const vk05::ChainCoeffs& coefficients, std::vector<juce::Point<float>>& points) const;
    void updateSpectrumLevel();
    float spectrumY (int k, float db) const noexcept;
    void layoutLabels (const vk05::ChainCoeffs& coefficients);

    int dynamicSwitches() const;
    void drawBackground (juce::Graphics& g);
    juce::Point<float> devicePixelOffset (float physicalScale) const;
    void drawScreen (juce::Graphics& g);
    void drawGrid (juce::Graphics& g);
    void drawAxisLabels (juce::Graphics& g);
    void drawSpectrum (juce::Graphics& g);
    void drawReferenceLine (juce::Graphics& g);
    void drawChain (juce::Graphics& g);
    void drawFindingMarker (juce::Graphics& g);
    void drawHandles (juce::Graphics& g, const vk05::ChainCoeffs& coefficients);
    void drawTexts (juce::Graphics& g);

    //==============================================================================
    float spectrumLevel = -1000.0f;
    double lastLevelMs = 0.0;
    vk05::FilterChainSpec drawnChain;
    bool hasDrawnChain = false;
    int addedBand = -1;
    double addedAtMs = 0.0; // the 64-bit millisecond clock, so it never wraps
    bool cutMoved = false;
    float gainAtPress = 0.0f;
    float dbAtPress = 0.0f;
    bool offGraph = false;
    juce::String notice;
    double noticeUntilMs = 0.0;
    Vk05AudioProcessor& processor;
    juce::Rectangle<float> plotArea;
    int hoveredBand = -1;
    int grabbedBand = -1;
    int hoveredMarker = -1;

    std::array<BandRefs, vk05::numBands> bands;
    ParamRef hpOn, hpFreq, lpOn, lpFreq;

    // Parameters whose change gesture the drag has begun and not yet ended.
    std::array<juce::RangedAudioParameter*, 2> openGestures {};

    ShowingWatcher showingWatcher { *this };

    // Paint scratch, sized once so that painting does not allocate for them.
    std::vector<juce::Point<float>> curvePoints, setGainPoints, spectrumPoints, referencePoints;
    std::array<float, numDisplayBands / 2> levelScratch {};
    juce::Path curvePath, setGainPath, dashedPath, spectrumPath, spectrumFill, referencePath;
    std::array<bool, vk05::numBands> labelBelow {};
    juce::Image background;
    float backgroundScale = 0.0f;
    juce::Point<float> backgroundOffset;
    int drawnDynamics = 0; // the DYN switches the drawn chain was drawn with, one bit a band
    juce::Font frequencyFont, gainFont, regionFont, handleFont, readoutFont, cutFont, noticeFont, waitingFont;

    friend struct GraphTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Graph)
};
} // namespace velkui
