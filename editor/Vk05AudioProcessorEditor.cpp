/*
 * Builds the editor, scales its canvas to the window and takes it down again. The constructor adds
 * the controls to one content component, binds the input and output knobs to their parameters,
 * restores the stored size, and only then queues the start-up slices and starts the timer. The
 * content stays hidden until the staged start-up shows it. The destructor detaches listeners,
 * looks and gestures while the members they refer to still exist, and resets the editor's state in
 * the processor.
 */
#include "editor/Vk05AudioProcessorEditor.h"

#include <QuorvelResources.h>

namespace
{
// The id must name an existing parameter; the assertion checks this in debug builds only.
juce::RangedAudioParameter& parameterOf (Vk05AudioProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

// Double-click and Alt-click return a knob to its parameter's default; its title is the parameter's name.
void setDefaultAndTitle (juce::Slider& slider, juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // The parameter's default is normalised, while the slider wants real units: in a linear range
    // of -12 to 12, a default of 0.5 becomes 0. Snapping then puts it on a step the range allows.
    const auto value = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
    slider.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
    slider.setTitle (parameter->getName (32));
}

void applyPopupWhileDragging (juce::Slider& slider, juce::Component& parent)
{
    // The value bubble appears on dragging, not on hovering. Its parent is the canvas, so it is
    // scaled along with the knobs.
    slider.setPopupDisplayEnabled (true, false, &parent, 2000);
}

// Clicks on controls then leave the focus to ClickFocus, while text boxes still take it
// themselves. Only components that exist at the time of the call are reached.
void stopClickFocusBelow (juce::Component& component)
{
    if (dynamic_cast<juce::TextEditor*> (&component) == nullptr)
        component.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : component.getChildren())
        stopClickFocusBelow (*child);
}

void trace (Vk05AudioProcessor& p, const juce::String& text)
{
    if (auto* t = p.getTrace())
        t->write (text);
}
} // namespace

//==============================================================================
Vk05AudioProcessorEditor::LastWord::~LastWord()
{
    // Runs after the editor's other members are gone, so it may use nothing but its own processor
    // reference, and the processor must outlive the editor.
    trace (processor, "editor: fully destroyed");
}

//==============================================================================
Vk05AudioProcessorEditor::Vk05AudioProcessorEditor (Vk05AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      lastWord (p),
      processor (p),
      content (*this),
      tooltipWindow (this, 650),
      focusKeys (parameterOf (p, "focus")),
      voicingSelector (parameterOf (p, "voicing"), { "CLEAN", "MUSICAL" }, "Clean: exact, textbook curves for surgical work.\nMusical: like the classic consoles. Small moves are broad and gentle, bigger moves more focused; shelves get a gentle dip and bump. No added harmonics."),
      insightsButton ("INSIGHTS"),
      freezeButton ("FREEZE"),
      referenceButton ("REFERENCE"),
      compareButton ("COMPARE"),
      moreButton (juce::String::fromUTF8 ("\xc2\xb7\xc2\xb7\xc2\xb7")),
      graph (p),
      strip (p),
      bandKeys (p),
      shapeKeys (p),
      freqKnob (false, "Band frequency. Drag the node on the graph, or turn this."),
      gainKnob (true, "Band gain. Double-click a node on the graph to reset it to 0 dB."),
      widthKnob (false, "WIDTH. Centre is the vorlo's own width (which narrows as you push the gain); left is narrower, right is wider. Scroll over a node on the graph to change it."),
      inputKnob (true, "Input level. With the link on, Output moves the other way so loudness stays put. The meter beside it shows the peak going into the EQ, before your channel fader."),
      outputKnob (true, "Output level. The meter beside it shows the peak leaving the Vorlo EQ, before your channel fader; the top lights if it reaches full scale."),
      linkGlyph (parameterOf (p, "link")),
      dynKeys (p),
      focusSelect (parameterOf (p, "focus")),
      note (p, strip),
      clickLog (p),
      clickFocus (*this)
{
    // By now every member has been built, so the time before this line is the cost of the
    // initialiser list.
    trace (processor, "editor: constructor body starts (fonts and components made)");

    setLookAndFeel (&look);

    addAndMakeVisible (content);
    content.setVisible (false); // the staged start-up shows it

    logo = juce::Drawable::createFromImageData (quorvelres::QuorvelMark_svg, (size_t) quorvelres::QuorvelMark_svgSize);

    // Children added later are drawn above earlier ones, so the order of this list is also the
    // stacking order.
    for (auto* c : std::initializer_list<juce::Component*> { &focusKeys, &voicingSelector, &insightsButton, &freezeButton, &referenceButton, &compareButton, &listenStatus, &graph, &strip, &bandKeys, &shapeKeys, &dynKeys, &freqKnob, &gainKnob, &widthKnob, &inputKnob, &outputKnob, &linkGlyph, &inputMeter, &outputMeter })
        content.addAndMakeVisible (*c);

    content.addChildComponent (focusMenu);
    focusMenu.setAlwaysOnTop (true);
    graph.setVisible (false);
    strip.setVisible (false);
    listenStatus.setVisible (false);

    content.addAndMakeVisible (moreButton);
    // The buttons take their state from the processor without notifying, so opening the window
    // does not act like a click.
    insightsButton.setToggleState (processor.isInsightsEnabled(), juce::dontSendNotification);
    freezeButton.setClickingTogglesState (true);
    compareButton.setClickingTogglesState (true);
    freezeButton.setToggleState (processor.isAnalysisFrozen(), juce::dontSendNotification);
    installPanelCallbacks();

    for (auto* knob : { &inputKnob, &outputKnob })
    {
        setDefaultAndTitle (*knob, processor.parameters.getParameter (knob == &inputKnob ? "input" : "output"));
        applyPopupWhileDragging (*knob, content);
    }

    inputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, "input", inputKnob);
    outputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, "output", outputKnob);
    // The slots return a reference to the member itself, so the gesture code finds the current
    // attachment even if it has been replaced since.
    const AttachmentSlot inputSlot = [this]() -> AttachmentPtr&
    { return inputAttachment; };
    const AttachmentSlot outputSlot = [this]() -> AttachmentPtr&
    { return outputAttachment; };
    watchKnobGestures (inputKnob, "input", inputSlot);
    watchKnobGestures (outputKnob, "output", outputSlot);

    for (auto* knob : { &freqKnob, &gainKnob, &widthKnob })
        applyPopupWhileDragging (*knob, content);

    wireControls();

    selectedBand = -1;
    // The four panels each keep their own copy of the selection, with -1 for none, and these must
    // agree with the editor's.
    dynKeys.selectedBand = shapeKeys.selectedBand = bandKeys.selectedBand = graph.selectedBand = -1;
    detachBandKnobs();
    graph.repaint();
    bandKeys.repaint();
    shapeKeys.repaint();
    content.repaint();

    // Read before the size is set, because resized() writes the current width back to the
    // processor.
    const auto size = sizeForStoredWidth (processor.getEditorWidth());
    setResizable (true, true);
    setResizeLimits (vk05layout::minWidth, vk05layout::minHeight, vk05layout::maxWidth, vk05layout::maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) vk05layout::canvasWidth / (double) vk05layout::canvasHeight);
    setSize (size.getWidth(), size.getHeight());

    // Hidden again after being added as visible, so showWindowStep, which queues only visible
    // children, passes over them unless something shows them first.
    for (auto* c : std::initializer_list<juce::Component*> { &focusKeys, &voicingSelector, &insightsButton, &freezeButton, &compareButton, &moreButton, &bandKeys, &shapeKeys, &dynKeys, &freqKnob, &gainKnob, &widthKnob, &linkGlyph, &listenStatus })
        c->setVisible (false);

    strip.setBounds (0, 0, 0, 0);

    layout();
    sendLookAndFeelChange();

    processor.setEditorOpen (true);

    // Comes after the controls have been added and laid out, since it gathers the tooltips from
    // the tree.
    buildStartupSlices();

    // Must follow the last added child, as one added later would keep its default click behaviour.
    stopClickFocusBelow (*this);

    // The true argument includes presses on all nested children, not just on the editor itself.
    addMouseListener (&clickLog, true);
    setWantsKeyboardFocus (true);
    addMouseListener (&clickFocus, true);

    // 33 ms gives about 30 ticks a second.
    startTimer (33);
    trace (processor, "editor: constructor done");
}

Vk05AudioProcessorEditor::~Vk05AudioProcessorEditor()
{
    // The listeners are members of the editor, so they are unregistered before they are destroyed.
    removeMouseListener (&clickLog);
    removeMouseListener (&clickFocus);

    // inputKnob and outputKnob are declared before knobLook and so are destroyed after it; a
    // slider still using that look would be left pointing at a dead object.
    for (auto* slider : consoleSliders())
        if (&slider->getLookAndFeel() == &knobLook)
            slider->setLookAndFeel (nullptr);

    // The hook is not a member and outlives this editor, so it is emptied here.
    quorvelui::logSink = nullptr;
    stopTimer();

    trace (processor, "editor: closed");
    // The log stream is still open at this point, as members are destroyed only after this body
    // ends.
    writeActionLog ("EDITOR CLOSED");

    // A knob held while the window closes never gets its release: the host must
    // not be left with the parameter touched, nor the undo waiting for the end.
    knobGestures.endAllForClosing();

    processor.setEditorOpen (false);
    processor.clearAuditionActive();
    processor.setCompareOn (false);

    // The base class outlives the look member, so the editor must let go of it here.
    setLookAndFeel (nullptr);
}

// Gives the input and output knobs, then frequency, gain and width for each band row, then the
// filter and dynamics speed knobs. The pointers refer to members and are valid only while the
// editor lives.
std::vector<juce::Slider*> Vk05AudioProcessorEditor::consoleSliders()
{
    std::vector<juce::Slider*> sliders { &inputKnob, &outputKnob };

    for (int i = 0; i < vk05layout::numBandRows; ++i)
        for (auto* s : { &bandFreqKnobs[i], &bandGainKnobs[i], &bandWidthKnobs[i] })
            sliders.push_back (s);

    for (auto* s : { &hpfKnob, &lpfKnob, &dynSpeedKnob })
        sliders.push_back (s);

    return sliders;
}

//==============================================================================
void Vk05AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff4c6266));
}

void Vk05AudioProcessorEditor::resized()
{
    const auto scale = vk05layout::scaleForWidth (getWidth());
    // The content keeps its 1000 x 720 coordinates at every window size and only the transform
    // changes: a 780 wide window gives a scale of 0.78.
    content.setTransform (juce::AffineTransform::scale (scale));
    content.setBounds (0, 0, vk05layout::canvasWidth, vk05layout::canvasHeight);
    // Stored in the processor so that the next editor opens at this width.
    processor.setEditorWidth (getWidth());
}

juce::Rectangle<int> Vk05AudioProcessorEditor::sizeForStoredWidth (int storedWidth)
{
    const int width = vk05layout::widthForStored (storedWidth);
    // The height follows the canvas ratio: 780 x 720 / 1000 is 561.6, which rounds to 562.
    return { width, vk05layout::heightForWidth (width) };
}
