/*
 * Gives the editor tests access to private state and a ready-made processor and editor pair.
 * EditorTestAccess forwards to the editor's members and runs its timer callback by hand, so tests
 * advance the editor tick by tick. EditorFixture prepares the processor, waits for the fonts and
 * only then opens the editor; the window still has to be shown with showWindow. Most accessors
 * return references into the live editor, so they must not be kept after it is closed or reopened.
 */
#pragma once

#include <gtest/gtest.h>

#include "editor/Vk05AudioProcessorEditor.h"
#include "platform/Clock.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/Palette.h"

#include <memory>

/** The editor tests' one window into the editor's private members. */
struct EditorTestAccess
{
    using Editor = Vk05AudioProcessorEditor;

    // Runs the callback at once on the calling thread, without waiting for the timer, so call it
    // on the message thread.
    static void tick (Editor& e) { e.timerCallback(); }

    /** Ticks until the window has been shown (the fonts are warm in the tests). */
    static int tickUntilShown (Editor& e, int maxTicks = 200)
    {
        // Counts the ticks of this call alone: 0 if the window is already shown. Reaching maxTicks
        // ends the loop without a failure, so a caller that depends on the window should check
        // windowShown.
        int ticks = 0;

        while (! e.windowShown && ticks < maxTicks)
        {
            e.timerCallback();
            ++ticks;
        }

        return ticks;
    }

    // Has the same limit rule as tickUntilShown, with more room because slices normally run one
    // per tick. The count leaves out ticks made before the call, which the start-up tests subtract
    // by hand.
    static int tickUntilStartupDone (Editor& e, int maxTicks = 400)
    {
        int ticks = 0;

        while (! e.startupDone && ticks < maxTicks)
        {
            e.timerCallback();
            ++ticks;
        }

        return ticks;
    }

    // Becomes true later than showing: showing is set once the font wait is over, this one when
    // the queued components are back.
    static bool windowShown (const Editor& e) { return e.windowShown; }
    static bool startupDone (const Editor& e) { return e.startupDone; }
    // A writable reference, so a test can make the request in the middle of start-up.
    static bool& insightsRequested (Editor& e) { return e.insightsRequested; }
    // Equals the number of slices already run: 0 before the first, 3 after three.
    static int sliceIndex (const Editor& e) { return e.sliceIndex; }
    static double worstSliceMs (const Editor& e) { return e.worstSliceMs; }
    static double sliceTotalMs (const Editor& e) { return e.sliceTotalMs; }
    // Goes false by the end of start-up, which shows that the image is no longer held.
    static bool scratchImageValid (const Editor& e) { return e.scratchImage.isValid(); }

    // Returns copies of the names in list order, so they stay usable after the editor has moved on
    // or closed.
    static juce::StringArray sliceNames (const Editor& e)
    {
        juce::StringArray names;

        for (const auto& s : e.startupSlices)
            names.add (s.name);

        return names;
    }

    static int selectedBand (const Editor& e) { return e.selectedBand; }
    /** The target an area's move is shown as done on (the processor keeps the marks). */
    static int appliedBand (Editor& e, int area) { return e.processor.getAppliedTarget (area); }
    /** Marks the area's move as done on the target, as it stands now. */
    static void markApplied (Editor& e, int area, int target) { e.processor.markApplied (area, target); }
    // Read straight after the first tick, this is the number of components still to be brought
    // back.
    static size_t showQueueSize (const Editor& e) { return e.showQueue.size(); }
    static bool showing (const Editor& e) { return e.showing; }
    // Writable; -1 means that no area is being heard.
    static int& hearArea (Editor& e) { return e.hearArea; }
    // Writable, so a test can ask for the panel and see whether the next tick allows it.
    static bool& referencePanelShown (Editor& e) { return e.referencePanelShown; }
    static int activeArea (const Editor& e) { return e.activeArea(); }
    static const vk05layout::CanvasState& canvasState (const Editor& e) { return e.canvasState; }
    // Grows by one for each ten idle ticks when no spectra arrive; compare differences, since
    // start-up adds its own share.
    static int graphRepaints (const Editor& e) { return e.graphRepaints; }
    // Counts ticks that brought no new spectrum.
    static int idleTicks (const Editor& e) { return e.idleTicks; }

    // Calls the private method directly, with no mouse or key event on the way.
    static void selectBand (Editor& e, int band) { e.selectBand (band); }
    static bool dismissTransient (Editor& e) { return e.dismissTransient(); }
    static void layout (Editor& e) { e.layout(); }

    static Editor::Content& content (Editor& e) { return e.content; }
    static velkui::Graph& graph (Editor& e) { return e.graph; }
    static velkui::InsightStrip& strip (Editor& e) { return e.strip; }
    static velkui::InsightNote& note (Editor& e) { return e.note; }
    static velkui::ListenStatus& listenStatus (Editor& e) { return e.listenStatus; }
    static velkui::LevelBar& inputMeter (Editor& e) { return e.inputMeter; }
    static velkui::LevelBar& outputMeter (Editor& e) { return e.outputMeter; }
    static velkui::FocusMenu& focusMenu (Editor& e) { return e.focusMenu; }
    static vorloui::ReferenceBar& referenceBar (Editor& e) { return e.referenceBar; }
    static vorloui::RouteKey& hearKey (Editor& e) { return e.hearKey; }
    static vorloui::RouteKey& useKey (Editor& e) { return e.useKey; }
    static vorloui::RouteKey& skipKey (Editor& e) { return e.skipKey; }
    // The index goes to the array unchecked, as in the other indexed accessors, so the caller must
    // keep it in range.
    static juce::Slider& bandFreqKnob (Editor& e, int i) { return e.bandFreqKnobs[i]; }
    // The same member as inputSlider returns, seen here as a plain component.
    static juce::Component& inputKnob (Editor& e) { return e.inputKnob; }
    static juce::MouseListener& clickFocus (Editor& e) { return e.clickFocus; }
    static juce::TextButton& compareButton (Editor& e) { return e.compareButton; }

    // The controls the wiring, reference and menu tests drive.
    static vorloui::RoundKey& dynButton (Editor& e, int b) { return e.dynButtons[b]; }
    static vorloui::RoundKey& hpfButton (Editor& e) { return e.hpfButton; }
    static vorloui::RoundKey& lpfButton (Editor& e) { return e.lpfButton; }
    static juce::Slider& bandGainKnob (Editor& e, int i) { return e.bandGainKnobs[i]; }
    static juce::Slider& bandWidthKnob (Editor& e, int i) { return e.bandWidthKnobs[i]; }
    static juce::Slider& hpfKnob (Editor& e) { return e.hpfKnob; }
    static juce::Slider& lpfKnob (Editor& e) { return e.lpfKnob; }
    static juce::Slider& dynSpeedKnob (Editor& e) { return e.dynSpeedKnob; }
    static juce::Slider& outputKnob (Editor& e) { return e.outputKnob; }
    static juce::Slider& inputSlider (Editor& e) { return e.inputKnob; }
    // These three single knobs are separate members from the indexed bandFreqKnobs, bandGainKnobs
    // and bandWidthKnobs.
    static quorvelui::Knob& freqKnob (Editor& e) { return e.freqKnob; }
    static quorvelui::Knob& gainKnob (Editor& e) { return e.gainKnob; }
    static quorvelui::Knob& widthKnob (Editor& e) { return e.widthKnob; }
    static vorloui::RouteKey& listenKey (Editor& e) { return e.listenKey; }
    static vorloui::RouteKey& compareKey (Editor& e) { return e.compareKey; }
    // Not the same control as freezeButton; compareKey and compareButton are likewise two members.
    static vorloui::RouteKey& freezeKey (Editor& e) { return e.freezeKey; }
    static vorloui::FocusSelect& focusSelect (Editor& e) { return e.focusSelect; }
    static velkui::FocusKeys& focusKeys (Editor& e) { return e.focusKeys; }
    static quorvelui::ChoiceSelector& voicingSelector (Editor& e) { return e.voicingSelector; }
    static juce::ToggleButton& insightsButton (Editor& e) { return e.insightsButton; }
    static juce::TextButton& freezeButton (Editor& e) { return e.freezeButton; }
    static juce::TextButton& referenceButton (Editor& e) { return e.referenceButton; }
    static juce::TextButton& moreButton (Editor& e) { return e.moreButton; }
};

namespace vk05edtest
{
using Editor = Vk05AudioProcessorEditor;
using Access = EditorTestAccess;

/** Where the editor tests leave their renders. */
inline juce::File renderFolder() { return vk05uitest::renderFolder ("editor_renders"); }

// Returns the result of the save, so a test can choose to check it.
inline bool writePng (const juce::Image& image, const juce::String& name) { return vk05uitest::savePng (renderFolder(), image, name); }

/** Waits for the fonts' background warm-up, so the editor shows on its first tick. */
inline void waitForWarmFonts()
{
    // The state is set by a background thread, hence the load. It is shared by the process, so
    // once it is 2 later calls find the condition met at once.
    vk05uitest::waitFor ([]
                         { return quorvelui::Fonts::warmUpState.load() == 2; });
}

/** A processor and its editor, made on the message thread as a host does. */
struct EditorFixture
{
    explicit EditorFixture (int storedWidth = 0)
    {
        // Has to come before openEditor, so that the editor is created with the width in place; 0
        // leaves the processor's own width.
        if (storedWidth > 0)
            processor->setEditorWidth (storedWidth);

        // Tests that count samples rely on this rate: 48000 of them make one second.
        processor->prepareToPlay (48000.0, 512);
        waitForWarmFonts();
        openEditor();
    }

    ~EditorFixture()
    {
        // The editor refers to its processor and must be destroyed first.
        editor.reset();
        processor.reset();
    }

    void openEditor()
    {
        // The new editor is created before reset releases an old one, so a test that reopens
        // should drop the old editor first, or two exist for a moment.
        editor.reset (dynamic_cast<Editor*> (processor->createEditor()));
    }

    // Drops the tick count; tests that need it call tickUntilShown themselves.
    void showWindow() { Access::tickUntilShown (*editor); }

    // Declared before the editor, so the default order of destruction is also editor first.
    std::unique_ptr<Vk05AudioProcessor> processor = std::make_unique<Vk05AudioProcessor>();
    std::unique_ptr<Editor> editor;
};

/** The canvas point as a window pixel, through the canvas's scale transform. */
inline juce::Point<int> windowPixel (Editor& e, juce::Point<float> canvasPoint)
{
    // The transform is read at each call, so the result fits the window's present size.
    const auto p = canvasPoint.transformedBy (Access::content (e).getTransform());
    // Floor picks the pixel that contains the point: at half scale, canvas (23, 201) becomes
    // (11.5, 100.5) and so pixel (11, 100). Rounding could choose its neighbour.
    return { (int) std::floor (p.x), (int) std::floor (p.y) };
}
} // namespace vk05edtest
