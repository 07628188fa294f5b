#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/KnobGestures.h"
#include "editor/Layout.h"
#include "panels/ConsoleKeys.h"
#include "panels/FocusDisplay.h"
#include "panels/FocusMenu.h"
#include "panels/Graph.h"
#include "panels/InsightNote.h"
#include "panels/InsightStrip.h"
#include "panels/KeyPanels.h"
#include "panels/LevelMeters.h"
#include "processor/Vk05AudioProcessor.h"
#include "ui_kit/ChoiceSelector.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Knob.h"
#include "ui_kit/KnobLook.h"
#include "ui_kit/LinkGlyph.h"
#include "ui_kit/Look.h"

#include <functional>
#include <memory>
#include <vector>

/** The plug-in's window: a 1000 x 720 canvas scaled to the window's width,
    kept in step with the processor by one 33 ms timer. The processor never
    calls it. Message thread only.
*/
class Vk05AudioProcessorEditor : public juce::AudioProcessorEditor, public juce::FileDragAndDropTarget, public juce::Timer
{
public:
    explicit Vk05AudioProcessorEditor (Vk05AudioProcessor&);
    ~Vk05AudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void timerCallback() override;

    //==============================================================================
    /** The scaled canvas: draws the console's print and holds every component. */
    class Content : public juce::Component
    {
    public:
        explicit Content (Vk05AudioProcessorEditor&);

        void mouseMove (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;

        Vk05AudioProcessorEditor& editor;
        juce::int64 paintStartTicks = 0;

    private:
        void drawPrint (juce::Graphics&);
        void drawPanelAndCaptions (juce::Graphics&);
        void drawConsolePrint (juce::Graphics&);
        void drawMarkAndTitle (juce::Graphics&);

        juce::Image print; // everything printed on the canvas, at the device's resolution
        float printScale = 0.0f;
        juce::Rectangle<int> printPanel;

        JUCE_DECLARE_NON_COPYABLE (Content)
    };

    /** Traces every mouse press (only while the trace has a stream). */
    class ClickLog : public juce::MouseListener
    {
    public:
        explicit ClickLog (Vk05AudioProcessor&);
        void mouseDown (const juce::MouseEvent&) override;

        /** How a clicked component is named in the trace. */
        static juce::String nameOf (juce::Component&);

    private:
        Vk05AudioProcessor& processor;
    };

    /** Gives the editor the keyboard focus on a click, so its undo keys work. */
    class ClickFocus : public juce::MouseListener
    {
    public:
        explicit ClickFocus (Vk05AudioProcessorEditor&);
        void mouseDown (const juce::MouseEvent&) override;

    private:
        Vk05AudioProcessorEditor& editor;
    };

    /** One named start-up step, drawing into the scratch image. */
    struct StartupSlice
    {
        juce::String name;
        std::function<void (juce::Graphics&)> work;
    };

    //==============================================================================
    // Layout and band selection.
    void layout();
    void selectBand (int band);
    void detachBandKnobs();
    bool dismissTransient();
    int activeArea() const;

    // Control wiring.
    void installPanelCallbacks();
    void attachConsoleKnob (juce::Slider& slider, const juce::String& parameterId, juce::Colour cap, const juce::String& marks, int ticks, float markSize, const juce::String& tooltip);
    void wireControls();
    /** Where a knob's attachment is kept, found afresh each time (the list may grow). */
    using AttachmentPtr = std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>;
    using AttachmentSlot = std::function<AttachmentPtr&()>;
    void watchKnobGestures (juce::Slider& slider, const juce::String& parameterId, AttachmentSlot slot);
    void listenKeyClicked();
    void restartListening();
    void skipKeyClicked();
    void showFocusSelectList (juce::Rectangle<int> area);

    // Reference drop, chooser and menus.
    void loadReferenceFile (const juce::File& file);
    void chooseReferenceFile();
    void removeReference();
    void showReferenceMenu();
    void referenceClicked();
    void referenceChosen (const juce::File& result); // the chooser's result, or an empty file when cancelled
    void forgetRefusedDrag (const juce::StringArray& files);
    void showDropHighlight (bool on); // on the reference bar and the note, where a file is dropped

    /** Where a list opens under a component of the canvas: its bounds, through its transform. */
    static juce::Rectangle<int> menuAnchor (const juce::Component& anchor);

    // Insight actions and status line.
    void dismissSuggestion (int area);
    void useSuggestion (int area);
    void setHearArea (int area);
    void setCompare (bool on);
    void setInsightsOn (bool on);
    void showMoreMenu();
    juce::String statusText (int area);

    // Dynamics menu and focus list.
    void showDynSensitivityMenu (int band);
    void showFocusList (juce::Rectangle<int> area);

    // Staged start-up and the action log.
    void buildStartupSlices();
    void showWindowStep();
    bool runStartupSlices();
    void writeActionLog (const juce::String& text);
    void writeFindLine();

    /** The window size for a stored width: 780 x 562 when none is stored. */
    static juce::Rectangle<int> sizeForStoredWidth (int storedWidth);

    /** Every distinct non-empty tooltip in the tree, a component before its children. */
    static void gatherTooltips (juce::Component& root, juce::StringArray& texts);

    /** The tooltip warm-up's groups: three texts a step, in order. */
    static std::vector<juce::StringArray> tooltipGroups (const juce::StringArray& texts);

    /** The COMPARE readout for a level-match difference in dB. */
    static juce::String compareReadoutText (float differenceDb);

    /** No live record is left and at least one finding was dismissed. */
    bool computeAllHandled() const;

    /** The processor's current results into the graph and the strip. */
    void copyResultsIn();

private:
    //==============================================================================
    // Timer passes.
    void tickLearnedThresholds();
    void tickSelectedBandDynamics();
    void tickActiveArea (int area);
    void tickKeys (int area);
    void tickReferenceBar();
    void tickSpectra();
    void tickListenState (bool on, bool startAsked, int listenState);
    void tickResults (int listenState);
    void tickAppliedMarks();
    void tickReferencePanel();
    void tickActionLog (double drawMs);
    void repaintGraph();
    std::vector<juce::Slider*> consoleSliders();

    //==============================================================================
    /** The editor's first member: traces the very end of its destruction. */
    struct LastWord
    {
        explicit LastWord (Vk05AudioProcessor& p) : processor (p) {}
        ~LastWord();
        Vk05AudioProcessor& processor;
    };

    LastWord lastWord;

    Vk05AudioProcessor& processor;
    quorvelui::Look look;
    juce::SharedResourcePointer<quorvelui::Fonts> fonts;

    // Layout values of this editor (not shared between editors).
    vk05layout::CanvasState canvasState;

    Content content;
    juce::TooltipWindow tooltipWindow;
    std::unique_ptr<juce::Drawable> logo;

    velkui::FocusKeys focusKeys;
    quorvelui::ChoiceSelector voicingSelector;
    juce::ToggleButton insightsButton;
    bool insightsButtonDown = false;
    juce::TextButton freezeButton;
    juce::TextButton referenceButton;
    juce::TextButton compareButton;
    juce::TextButton moreButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool referencePanelShown = false;
    juce::StringArray draggedFiles; // the files of the drag in progress, judged once
    bool draggedFilesLoadable = false;
    bool refusedDragResetPending = false;
    velkui::ListenStatus listenStatus;
    velkui::Graph graph;
    velkui::InsightStrip strip;
    velkui::BandKeys bandKeys;
    velkui::ShapeKeys shapeKeys;
    quorvelui::Knob freqKnob;
    quorvelui::Knob gainKnob;
    quorvelui::Knob widthKnob;
    quorvelui::Knob inputKnob;
    quorvelui::Knob outputKnob;
    quorvelui::LinkGlyph linkGlyph;
    velkui::LevelBar inputMeter;
    velkui::LevelBar outputMeter;
    velkui::DynKeys dynKeys;
    velkui::FocusMenu focusMenu;
    vorloui::KnobLook knobLook;
    juce::Slider bandFreqKnobs[vk05layout::numBandRows];
    juce::Slider bandGainKnobs[vk05layout::numBandRows];
    juce::Slider bandWidthKnobs[vk05layout::numBandRows];
    juce::Slider hpfKnob;
    juce::Slider lpfKnob;
    juce::Slider dynSpeedKnob;
    vorloui::RoundKey dynButtons[vk05layout::numBandRows] { vorloui::RoundKey { "DYN" }, vorloui::RoundKey { "DYN" }, vorloui::RoundKey { "DYN" }, vorloui::RoundKey { "DYN" }, vorloui::RoundKey { "DYN" }, vorloui::RoundKey { "DYN" } };
    vorloui::RoundKey hpfButton { "HPF IN" };
    vorloui::RoundKey lpfButton { "LPF IN" };
    vorloui::RouteKey listenKey { "LISTEN", true };
    vorloui::RouteKey hearKey { "HEAR", true };
    vorloui::RouteKey useKey { "USE", false };
    vorloui::RouteKey skipKey { "SKIP", false };
    vorloui::RouteKey compareKey { "COMPARE", true };
    vorloui::RouteKey freezeKey { "FREEZE", true };
    vorloui::FocusSelect focusSelect;
    vorloui::ReferenceBar referenceBar;
    velkui::InsightNote note;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    // Timer state.
    bool windowShown = false;
    int lastFocus = -1;
    int startupTicks = 0;
    int tickCount = 0;
    int idleTicks = 0;
    float shownDynGainDb = 0.0f;
    int lastListenState = -1;
    int seenGeneration = -1;
    bool firstPaintLogged = false;
    juce::uint32 lastTickMs = 0;
    double maxGapMs = 0.0, maxDrawMs = 0.0, maxTimerMs = 0.0;
    juce::uint32 lastPerfLineMs = 0;
    int loggedGeneration = -1;
    std::unique_ptr<juce::OutputStream> logStream; // never opened in the product
    int graphRepaints = 0;                         // repaints the timer asked of the graph
    Vk05AudioProcessor::DisplaySpectra spectraCopy {};

    ClickLog clickLog;
    ClickFocus clickFocus;

    // Start-up state.
    std::vector<StartupSlice> startupSlices;
    int sliceIndex = 0;
    bool startupDone = false;
    bool insightsRequested = false;
    double sliceTotalMs = 0.0;
    double worstSliceMs = 0.0;
    juce::Image scratchImage;
    std::vector<juce::Component::SafePointer<juce::Component>> showQueue;
    bool showing = false;
    double waitStartMs = 0.0;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> bandKnobAttachments[3];
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    KnobGestures knobGestures { *this }; // goes before the knobs and their attachments
    int selectedBand = -1;
    int hearArea = -1;

    friend struct EditorTestAccess; // the editor tests' one window into the editor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vk05AudioProcessorEditor)
};
