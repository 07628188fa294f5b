#include "editor/ActionTestSupport.h"

#include "tests/support/HostGestures.h"
#include "tests/support/WindowDisplay.h"

using namespace vk05edtest;

// The host's view of the window's knob drags: every begin it is sent has its
// end, also when the window closes or stops showing in the middle of a drag,
// and the undo keys wait only for the window's own drags.

namespace
{
using vk05test::HostGestures;

juce::KeyPress undoKey (bool redo)
{
    return juce::KeyPress ('z', juce::ModifierKeys (juce::ModifierKeys::commandModifier | (redo ? juce::ModifierKeys::shiftModifier : 0)), 0);
}

/** Presses the knob and drags it up, as the mouse does; the release is left out. */
void pressAndDrag (juce::Slider& knob)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEventWith (knob, centre, juce::ModifierKeys::leftButtonModifier));
    knob.mouseDrag (mouseEventWith (knob, centre.translated (0.0f, -40.0f), juce::ModifierKeys::leftButtonModifier));
}

void release (juce::Slider& knob)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseUp (mouseEventWith (knob, centre.translated (0.0f, -40.0f), juce::ModifierKeys()));
}

struct Knob
{
    const char* id;
    std::function<juce::Slider&(Editor&)> of;
};

std::vector<Knob> everyConsoleKnob()
{
    std::vector<Knob> knobs;

    for (int b = 0; b < vk05::numBands; ++b)
    {
        static const juce::String ids[3][vk05::numBands] {
            { "b1_freq", "b2_freq", "b3_freq", "b4_freq", "b5_freq", "b6_freq" },
            { "b1_gain", "b2_gain", "b3_gain", "b4_gain", "b5_gain", "b6_gain" },
            { "b1_width", "b2_width", "b3_width", "b4_width", "b5_width", "b6_width" },
        };

        knobs.push_back ({ ids[0][b].toRawUTF8(), [b] (Editor& e) -> juce::Slider&
                           { return Access::bandFreqKnob (e, b); } });
        knobs.push_back ({ ids[1][b].toRawUTF8(), [b] (Editor& e) -> juce::Slider&
                           { return Access::bandGainKnob (e, b); } });
        knobs.push_back ({ ids[2][b].toRawUTF8(), [b] (Editor& e) -> juce::Slider&
                           { return Access::bandWidthKnob (e, b); } });
    }

    knobs.push_back ({ "hp_freq", [] (Editor& e) -> juce::Slider&
                       { return Access::hpfKnob (e); } });
    knobs.push_back ({ "lp_freq", [] (Editor& e) -> juce::Slider&
                       { return Access::lpfKnob (e); } });
    knobs.push_back ({ "b1_dspeed", [] (Editor& e) -> juce::Slider&
                       { return Access::dynSpeedKnob (e); } });
    knobs.push_back ({ "input", [] (Editor& e) -> juce::Slider&
                       { return Access::inputSlider (e); } });
    knobs.push_back ({ "output", [] (Editor& e) -> juce::Slider&
                       { return Access::outputKnob (e); } });
    return knobs;
}

/** One edit as a host makes it, in a gesture of its own: one undo step. Gives the value it leaves. */
float editAsAHost (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
    vk05test::pumpMessages (20);
    return parameter.getValue();
}

int indexOf (Vk05AudioProcessor& p, const char* id)
{
    return p.parameters.getParameter (id)->getParameterIndex();
}
} // namespace

//==============================================================================
TEST (EditorLifecycle, ClosingDuringADragLeavesNoGestureOpen)
{
    const auto knobs = everyConsoleKnob();
    ASSERT_EQ (knobs.size(), 23u); // the 21 console knobs, input and output

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        EditorFixture f;
        auto& p = *f.processor;
        f.showWindow();
        vk05test::pumpMessages (20);
        HostGestures host (p);
        const int index = indexOf (p, k.id);
        const float before = p.parameters.getParameter (k.id)->getValue();

        pressAndDrag (k.of (*f.editor));
        ASSERT_EQ (host.begun[index], 1) << "the drag began no host gesture";
        ASSERT_EQ (host.ended[index], 0);
        const float dragged = p.parameters.getParameter (k.id)->getValue();

        f.editor.reset();
        EXPECT_EQ (host.ended[index], 1);
        EXPECT_EQ (host.totalBegun(), 1);
        EXPECT_FALSE (p.getUndo().isGestureOpen());

        // The next window's undo key takes the cut-short drag back at once.
        vk05test::pumpMessages (20);
        f.openEditor();
        EXPECT_TRUE (f.editor->keyPressed (undoKey (false)));

        if (dragged != before)
            EXPECT_FLOAT_EQ (p.parameters.getParameter (k.id)->getValue(), before);

        EXPECT_EQ (host.begun[index], host.ended[index]);
    }
}

TEST (EditorLifecycle, AWindowThatStopsShowingEndsTheDragAndItsLateReleaseEndsNothing)
{
    if (! vk05test::displayCanHostWindows())
        GTEST_SKIP() << "no X display to make a window on";

    enum class Cut
    {
        hidden,
        takenOffTheDesktop
    };

    for (const auto cut : { Cut::hidden, Cut::takenOffTheDesktop })
    {
        SCOPED_TRACE ((int) cut);
        EditorFixture f;
        auto& p = *f.processor;
        auto& e = *f.editor;
        f.showWindow();
        e.setTopLeftPosition (-4000, -3000); // off the screen: the real pointer of other tests never reaches it
        e.addToDesktop (0);
        e.setVisible (true);
        vk05test::pumpMessages (20);
        ASSERT_TRUE (e.isShowing());

        HostGestures host (p);
        auto& gain = Access::bandGainKnob (e, 2);
        const int index = indexOf (p, "b3_gain");

        pressAndDrag (gain);
        ASSERT_EQ (host.begun[index], 1);

        if (cut == Cut::hidden)
            e.setVisible (false);
        else
            e.removeFromDesktop(); // no notice of this reaches the window; its timer sees it

        Access::tick (e);

        EXPECT_EQ (host.ended[index], 1);
        EXPECT_FALSE (p.getUndo().isGestureOpen());
        const float atHiding = p.parameters.getParameter ("b3_gain")->getValue();

        // The mouse moves on and lets go later: the parameter stays where the drag was cut.
        gain.mouseDrag (mouseEventWith (gain, gain.getLocalBounds().getCentre().toFloat().translated (0.0f, -80.0f), juce::ModifierKeys::leftButtonModifier));
        release (gain);
        EXPECT_EQ (host.begun[index], 1);
        EXPECT_EQ (host.ended[index], 1);
        EXPECT_FLOAT_EQ (p.parameters.getParameter ("b3_gain")->getValue(), atHiding);

        // Shown again, the knob drives its parameter as before.
        if (cut == Cut::takenOffTheDesktop)
            e.addToDesktop (0);

        e.setVisible (true);
        vk05test::pumpMessages (20);
        Access::tick (e);
        pressAndDrag (gain);
        release (gain);
        EXPECT_EQ (host.begun[index], 2);
        EXPECT_EQ (host.ended[index], 2);
        EXPECT_NE (p.parameters.getParameter ("b3_gain")->getValue(), atHiding);

        e.removeFromDesktop();
    }
}

//==============================================================================
TEST (EditorUndoKeys, AGestureSomeoneElseHoldsDoesNotHoldTheKeysBack)
{
    EditorFixture f;
    auto& p = *f.processor;
    auto* low = p.parameters.getParameter ("b2_gain");
    auto* high = p.parameters.getParameter ("b5_gain");
    const float start = low->getValue();
    const float edited = editAsAHost (*low, 0.8f);
    ASSERT_NE (edited, start);

    // A host's generic view holds band 5's gain and never lets go of it.
    high->beginChangeGesture();
    ASSERT_TRUE (p.getUndo().isGestureOpen());

    EXPECT_TRUE (f.editor->keyPressed (undoKey (false)));
    EXPECT_FLOAT_EQ (low->getValue(), start);
    EXPECT_TRUE (f.editor->keyPressed (undoKey (true)));
    EXPECT_FLOAT_EQ (low->getValue(), edited);
    EXPECT_TRUE (f.editor->keyPressed (undoKey (false)));
    EXPECT_FLOAT_EQ (low->getValue(), start);

    // Its gesture ends with nothing changed: the undo it held open is no step of its own.
    high->endChangeGesture();
    vk05test::pumpMessages (20);
    EXPECT_TRUE (p.getUndo().canRedo()) << "the held gesture recorded the undo as an edit";
    EXPECT_TRUE (f.editor->keyPressed (undoKey (true)));
    EXPECT_FLOAT_EQ (low->getValue(), edited);
}

TEST (EditorUndoKeys, TheWindowsOwnDragHoldsTheKeysBack)
{
    EditorFixture f;
    auto& p = *f.processor;
    auto* low = p.parameters.getParameter ("b2_gain");
    auto* held = p.parameters.getParameter ("b5_gain");
    const float start = low->getValue();
    const float edited = editAsAHost (*low, 0.8f);
    const float beforeDrag = held->getValue();

    auto& knob = Access::bandGainKnob (*f.editor, 4);
    pressAndDrag (knob);
    const float dragged = held->getValue();
    ASSERT_NE (dragged, beforeDrag);
    EXPECT_TRUE (f.editor->keyPressed (undoKey (false))); // used, and dropped
    EXPECT_FLOAT_EQ (low->getValue(), edited);
    EXPECT_FLOAT_EQ (held->getValue(), dragged) << "undone under the hand";

    // Let go: the drag is one step, and the edit before it the next.
    release (knob);
    vk05test::pumpMessages (20);
    EXPECT_TRUE (f.editor->keyPressed (undoKey (false)));
    EXPECT_FLOAT_EQ (held->getValue(), beforeDrag);
    EXPECT_FLOAT_EQ (low->getValue(), edited);
    EXPECT_TRUE (f.editor->keyPressed (undoKey (false)));
    EXPECT_FLOAT_EQ (low->getValue(), start);
}
